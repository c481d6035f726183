// Seeded walks of edits of every kind, history steps, undos, redos,
// history switches, saves and loads: every state an undo, a redo or a
// switch brings back is the one a load of its step's document gives (see
// history_walk.js; bench/history_walk.js walks longer). A failure prints
// the shortest list of calls that shows it.
//
// Test seconds: 28
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { mod } = require('./support.js');
const { walk, editKinds, wideSettings } = require('./history_walk.js');

// The edit kinds of the walk before it had placeholders, dash patterns and
// scene layouts, before it had design units, self-sizing texts and copied
// pages, and before it had pages' own grids (the kinds added since come
// after them): the walks found with them keep their ops.
const kindsBefore = (kind) => editKinds.slice(0, editKinds.indexOf(kind));
const firstKinds = kindsBefore('placeholder');
const secondKinds = kindsBefore('designUnit');
const thirdKinds = kindsBefore('pageGrid');
const fourthKinds = kindsBefore('effects');

// Walks that once found differences, with the number of their ops and the
// kinds of their edits: the camera's place among the scene's children, a
// spot colour's components, frames of another step, a redo over edits not
// laid out yet; then a text or the scene made a placeholder without the
// controls a load gives it (6), an empty dash pattern that a load fills in
// (28), and a stack layout set by key without the stack a load makes (4);
// then a camera kept in the lengths of another design unit (10), an
// emptied self-sizing text measured narrower by a load (26), and a text in
// a page copied on its own that was not laid out after its changes (63);
// then a page's grid spacing that a change of the design unit converted,
// which the page's document did not hold (2), and a load over a scene
// whose generated text had the id of a page in the document, which took
// over the text's request for an update and aborted the process (102).
const walks = [[1, 200, firstKinds], [2, 200, firstKinds], [3, 200, firstKinds], [6, 200, firstKinds],
  [9, 200, firstKinds], [2326, 90, firstKinds], [6, 200, secondKinds], [28, 200, secondKinds],
  [4, 200, secondKinds], [10, 200, thirdKinds], [26, 200, thirdKinds], [63, 340, thirdKinds], [2, 200, fourthKinds],
  [102, 400, fourthKinds]];

const named = new Map([[firstKinds, 'the first edit kinds'], [secondKinds, 'the edit kinds before design units'],
  [thirdKinds, 'the edit kinds before pages\' own grids'], [fourthKinds, 'the edit kinds before effect stacks']]);
for (const [seed, steps, kinds] of walks) {
  const which = named.get(kinds) ?? 'every edit kind';
  test(`history walk of seed ${seed} over ${which}: every restored step is what a load of its document gives`, async () => {
    const { checks, failure } = await walk(mod, seed, steps, { pixelsEvery: 6, kinds });
    assert.equal(failure, null,
      failure && `seed ${seed}, op ${failure.at}: ${failure.shrunk}\nthe calls:\n${failure.calls}`);
    assert.ok(checks >= 10, `only ${checks} states were compared`);
  });
}

// Short walks, without pixels, that restored a step a load of its document
// refuses under a limit lowered around an undo, a redo or a switch: of
// every edit kind, for the number of values (60), the depth, whose refusal
// also gave its reason twice (60), the text length (60) and the number of
// blocks (70); of fewer kinds, for the length of names (75) and of paths
// (60) and the effects of a block (60).
const limitKinds = ['graphic', 'effects', 'longStrings', 'text', 'lowered'];
const effectKinds = ['graphic', 'effects', 'lowered'];
const limitWalks = [[74, 60], [241, 60], [226, 60], [56, 70], [10, 75, limitKinds], [23, 60, limitKinds],
  [8, 60, effectKinds]];
for (const [seed, steps, kinds] of limitWalks) {
  const which = kinds === undefined ? 'every edit kind' : kinds.join(', ');
  test(`history walk of seed ${seed} over ${which}: a step comes back under lowered limits exactly where a load of its document does`, async () => {
    const { checks, failure } = await walk(mod, seed, steps, { pixelsEvery: 0, kinds });
    assert.equal(failure, null,
      failure && `seed ${seed}, op ${failure.at}: ${failure.shrunk}\nthe calls:\n${failure.calls}`);
    assert.ok(checks >= 2, `only ${checks} states were compared`);
  });
}

// Walks of every edit under lowered limits in every engine of the walk, where
// effect stacks, group depth and name length run into them.
for (const seed of [1, 4]) {
  test(`wide history walk of seed ${seed}: every restored step is what a load of its document gives`, async () => {
    const { checks, failure } = await walk(mod, seed, 200, { pixelsEvery: 6, kinds: editKinds, settings: wideSettings });
    assert.equal(failure, null,
      failure && `seed ${seed}, op ${failure.at}: ${failure.shrunk}\nthe calls:\n${failure.calls}`);
    assert.ok(checks >= 10, `only ${checks} states were compared`);
  });
}

// Walks that also save, load and save again the scene as it stands after
// every op, not only at its steps, and end by undoing to the first step;
// one of texts and a variable that found a text showing a removed
// variable saved with the layout of the value it showed before (30); and
// one of texts and pages copied on their own that found a text moved into
// such a page saved with the frame it had in the scene (20).
const variableKinds = ['text', 'autoSize', 'variable', 'replaceText', 'width'];
const detachedKinds = ['text', 'duplicatePage', 'autoSize', 'append'];
const resaveKinds = new Map([[variableKinds, ' of texts and a variable'], [detachedKinds, ' of texts and copied pages']]);
for (const [seed, steps, kinds] of [[5, 160], [104, 320], [2, 30, variableKinds], [29, 20, detachedKinds]]) {
  const which = resaveKinds.get(kinds) ?? '';
  test(`history walk of seed ${seed}${which}: the scene after every op saves, loads and saves again the same, and undo reaches the first step`, async () => {
    const { checks, failure } = await walk(mod, seed, steps, { pixelsEvery: 0, resaveEvery: 1, unwind: true, kinds });
    assert.equal(failure, null,
      failure && `seed ${seed}, op ${failure.at}: ${failure.shrunk}\nthe calls:\n${failure.calls}`);
    assert.ok(checks >= steps, `only ${checks} states were compared`);
  });
}
