// Usage tracking from JavaScript: the identity an engine reports, the
// endpoint the host names, and the export event that reaches it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { cpuEngine, waitFor } = require('./support.js');

test('getTrackingMetadata fails until tracking is enabled', (t) => {
  const engine = cpuEngine(t);
  assert.throws(() => engine.getTrackingMetadata(), { message: 'Tracking is not enabled.\n' });
});

test('setTrackingMetadata stores the whole identity, empty keys included', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.setTrackingMetadata({}), undefined);
  const empty = engine.getTrackingMetadata();
  assert.deepEqual(Object.keys(empty), ['userId', 'deviceId', 'sessionId', 'endpoint']);
  assert.deepEqual(empty, { userId: '', deviceId: '', sessionId: '', endpoint: '' });

  // Inherited keys count.
  const identity = Object.create({ endpoint: 'https://127.0.0.1:9' });
  Object.assign(identity, { userId: 'u', deviceId: 'd', sessionId: 's' });
  engine.setTrackingMetadata(identity);
  assert.deepEqual(engine.getTrackingMetadata(), { userId: 'u', deviceId: 'd', sessionId: 's', endpoint: 'https://127.0.0.1:9' });

  // A value that is not a string stores nothing.
  assert.throws(() => engine.setTrackingMetadata({ userId: 7 }), TypeError);
  assert.equal(engine.getTrackingMetadata().userId, 'u');
});

test('argument checks of the tracking methods', (t) => {
  const engine = cpuEngine(t);
  const cases = [
    [() => engine.setTrackingMetadata('user'), 'TrackingMetadata object expected'],
    [() => engine.setTrackingMetadata(), 'TrackingMetadata object expected'],
    [() => engine.overrideTrackingEndpoint(5), 'Endpoint URL expected'],
    [() => engine.startTracking('user'), 'User ID and device ID strings expected'],
  ];
  for (const [call, message] of cases) assert.throws(call, { name: 'TypeError', message });
  assert.equal(engine.overrideTrackingEndpoint(''), undefined);
});

test('an export reaches the endpoint the host set, under the sender identity', async (t) => {
  const bodies = [];
  const server = http.createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      bodies.push({ url: request.url, type: request.headers['content-type'], body: JSON.parse(body) });
      response.end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());

  const engine = cpuEngine(t);
  engine.overrideTrackingEndpoint(`http://127.0.0.1:${server.address().port}`);
  engine.startTracking('user-1', 'device-1');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 120.4);
  engine.setHeight(page, 60);
  engine.appendChild(scene, page);
  engine.update();
  await engine.exportToBuffer(page, 'image/png');

  const exported = () => bodies.flatMap((b) => b.body.events ?? [b.body]).find((e) => e.eventName === 'export');
  await waitFor(() => {
    engine.update();
    return exported() !== undefined;
  }, 5000);
  const event = exported();
  assert.ok(event, 'no export event arrived');
  assert.deepEqual(event.eventData, { format: 'image/png', height: 60, pageCount: 1, type: 'image', width: 120 });
  const request = bodies.find((b) => (b.body.events ?? [b.body]).includes(event));
  assert.equal(request.url, '/event');
  assert.equal(request.type, 'application/json');
  assert.equal(request.body.userId, 'user-1');
  assert.equal(request.body.sessionId, engine.getTrackingMetadata().sessionId);
});

test('supportsP3 answers false on the CPU engine, without an error', (t) => {
  const engine = cpuEngine(t);
  assert.equal(engine.supportsP3(), false);
});
