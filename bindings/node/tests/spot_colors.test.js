// Spot colour approximations and the retired text methods from JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cpuEngine } = require('./support.js');

test('spot colours keep each approximation apart and read magenta when unknown', (t) => {
  const engine = cpuEngine(t);
  // The cut-out colours are there from the start.
  const initial = engine.findAllSpotColors().sort();
  assert.ok(!initial.includes('Ink'));
  assert.deepEqual(engine.getSpotColorRGB('Ink'), [1, 0, 1, 1]);
  assert.deepEqual(engine.getSpotColorCMYK('Ink'), [0, 1, 0, 0]);
  assert.deepEqual(engine.findAllSpotColors().sort(), initial, 'a read creates nothing');

  engine.setSpotColorRGB('Ink', 0.1, 0.5, 2);
  assert.deepEqual(engine.getSpotColorRGB('Ink'), [Math.fround(0.1), 0.5, 2, 1]);
  assert.deepEqual(engine.getSpotColorCMYK('Ink'), [0, 1, 0, 0], 'the other approximation stays unknown');
  engine.setSpotColorCMYK('', 0, 0.25, 0.5, 1);
  assert.deepEqual(engine.getSpotColorCMYK(''), [0, 0.25, 0.5, 1]);
  assert.deepEqual(engine.findAllSpotColors().sort(), [...initial, '', 'Ink'].sort());
  assert.deepEqual(engine.getSpotColorRGB('ink'), [1, 0, 1, 1], 'names are case-sensitive');

  engine.removeSpotColor('Ink');
  engine.removeSpotColor('never there');
  assert.deepEqual(engine.findAllSpotColors().sort(), [...initial, ''].sort());
  assert.deepEqual(engine.getSpotColorRGB('Ink'), [1, 0, 1, 1]);
});

test('spot colour and retired text methods refuse or explain', (t) => {
  const engine = cpuEngine(t);
  const refused = [
    [() => engine.getSpotColorRGB(), 'Spot color name expected'],
    [() => engine.getSpotColorCMYK(1), 'Spot color name expected'],
    [() => engine.removeSpotColor({}), 'Spot color name expected'],
    [() => engine.setSpotColorRGB('Ink', 1, '1', 1), 'Spot color name and R, G, B values expected'],
    [() => engine.setSpotColorRGB('Ink', 1, 1), 'Spot color name and R, G, B values expected'],
    [() => engine.setSpotColorCMYK('Ink', 1, 1, 1), 'Spot color name and C, M, Y, K values expected'],
  ];
  for (const [call, message] of refused) {
    assert.throws(call, (error) => error instanceof TypeError && error.message === message, message);
  }
  assert.ok(!engine.findAllSpotColors().includes('Ink'));
  const retired = [
    ['getTextCharacters', "getTextCharacters API has been removed, use getString with 'text/string' property"],
    ['setTextCharacters', "setTextCharacters API has been removed, use setString with 'text/string' property"],
  ];
  for (const [method, message] of retired) {
    assert.throws(() => engine[method](1, 'x'),
      (error) => error instanceof Error && !(error instanceof TypeError) && error.message === message, method);
  }
  engine.dispose();
  for (const [method] of retired) assert.throws(() => engine[method](), /Engine has been disposed/);
});
