// What the engine's work does to the host's process: work left waiting for
// frames does not keep the process alive, and an exception thrown by a
// function the engine calls reaches the host as an uncaught exception.
// Each case runs in a process of its own.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');

const modulePath = require.resolve('../../../index.js');

// Runs `script` in a node process of its own; resolves with its status,
// signal and output (a process still running after `limitMs` is killed).
function runScript(script, limitMs = 30000) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['-e', script], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (data) => { stdout += data; });
    child.stderr.on('data', (data) => { stderr += data; });
    const timer = setTimeout(() => child.kill('SIGKILL'), limitMs);
    child.on('exit', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, stdout, stderr });
    });
  });
}

// A script that starts one piece of work on a page of one second and never
// calls update(); `answered()` prints "answered".
const leftPending = (start) => `
  const modulePath = ${JSON.stringify(modulePath)};
  const engine = require(${JSON.stringify(modulePath)}).createEngine('', 'cpu');
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.setWidth(page, 32);
  engine.setHeight(page, 32);
  engine.appendChild(scene, page);
  engine.setDuration(page, 1);
  const answered = () => console.log('answered');
  (${start})(engine, page, scene, answered);
`;

test('work left waiting for frames does not keep the process alive, and what was answered arrives', async () => {
  // [what, how it starts, what the process printed before it ended]
  const rows = [
    ['a video export', (engine, page, scene, answered) =>
      engine.exportVideoToBuffer(page, 0, 1, 'video/mp4', () => {}, answered, {}), ''],
    ['an audio export', (engine, page, scene, answered) =>
      engine.exportAudioToBuffer(page, 0, 1, 'audio/wav', () => {}, answered, {}), ''],
    ['a video export of no block, refused at once', (engine, page, scene, answered) =>
      engine.exportVideoToBuffer(999999, 0, 1, 'video/mp4', () => {}, answered, {}), 'answered\n'],
    ['an audio export of no block, refused at once', (engine, page, scene, answered) =>
      engine.exportAudioToBuffer(999999, 0, 1, 'audio/wav', () => {}, answered, {}), 'answered\n'],
    ['an audio export whose last update came before the script ended', (engine, page, scene, answered) => {
      engine.exportAudioToBuffer(page, 0, 1, 'audio/wav', () => {}, answered, {});
      for (let i = 0; i < 20; i++) engine.update();
    }, 'answered\n'],
    ['a sequence of renderings', (engine, page, scene, answered) =>
      engine.generateVideoThumbnailSequence(page, 8, 0, 1, 2, answered), ''],
    ['a waveform', (engine, page, scene, answered) => {
      const audio = engine.create('audio');
      engine.setString(audio, 'audio/fileURI', 'file:///nonexistent/sound.wav');
      engine.appendChild(page, audio);
      engine.generateAudioThumbnailSequence(audio, 4, 0, 1, 8, 1, answered);
    }, ''],
    ['a sequence of a block gone, refused at once', (engine, page, scene, answered) =>
      engine.generateVideoThumbnailSequence(999999, 8, 0, 1, 2, answered), 'answered\n'],
    ['a sequence whose frames were made before the script ended', (engine, page, scene, answered) => {
      engine.generateVideoThumbnailSequence(page, 8, 0, 1, 12, answered);
      engine.update();
    }, 'answered\n'.repeat(8)],
    ['a sequence in a worker that never makes frames', (engine, page, scene, answered) => {
      const { Worker } = require('node:worker_threads');
      const worker = new Worker(`
        const engine = require(${JSON.stringify(modulePath)}).createEngine('', 'cpu');
        const page = engine.create('page');
        engine.setWidth(page, 32);
        engine.setHeight(page, 32);
        engine.appendChild(engine.createScene(), page);
        engine.generateVideoThumbnailSequence(page, 8, 0, 1, 2, () => {});`, { eval: true });
      worker.on('exit', (code) => console.log(`worker ended ${code}`));
    }, 'worker ended 0\n'],
    ['a PNG export', (engine, page, scene, answered) => engine.exportToBuffer(page, 'image/png').then(answered),
      'answered\n'],
    ['a save', (engine, page, scene, answered) => engine.saveSceneToString(scene).then(answered), 'answered\n'],
  ];
  const runs = await Promise.all(rows.map(([, start]) => runScript(leftPending(start))));
  rows.forEach(([label, , printed], i) => {
    assert.deepEqual([runs[i].status, runs[i].signal], [0, null], `${label}: ${runs[i].stderr}`);
    assert.equal(runs[i].stdout, printed, label);
  });
});

// Each function throws an Error named after itself at every call; the
// script prints how often each was called and what reached
// 'uncaughtException', once the engine's deliveries have run.
const throwingCallbacks = `
  const engine = require(${JSON.stringify(modulePath)}).createEngine('', 'cpu');
  const calls = {};
  const seen = [];
  process.on('uncaughtException', (error) => seen.push({ message: error.message, stack: error.stack }));
  const thrower = (name) => ({ [name]() { calls[name] = (calls[name] || 0) + 1; throw new Error(name); } })[name];
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.subscribe([page], thrower('blockEvents'));
  engine.subscribeToSettings(thrower('settings'));
  engine.subscribeToRoleChange(thrower('roleChange'));
  engine.subscribeToActiveSceneChange(thrower('activeScene'));
  engine.subscribeToAssetSourceAdded(thrower('sourceAdded'));
  engine.exportAudioToBuffer(999999, 0, 1, 'audio/wav', () => {}, thrower('exportResult'), {});
  engine.update();
  engine.setWidth(page, 9);
  engine.setSettingBool('doubleClickToCropEnabled', false);
  engine.setRole('Adopter');
  engine.createScene();
  engine.addLocalAssetSource('local', []);
  engine.update();
  setTimeout(() => {
    engine.dispose();
    console.log(JSON.stringify({ calls, seen }));
  }, 500);
`;

test('every exception thrown by a function the engine calls reaches uncaughtException once, with its own stack',
  async () => {
    const run = await runScript(throwingCallbacks);
    assert.deepEqual([run.status, run.signal], [0, null], run.stderr);
    const { calls, seen } = JSON.parse(run.stdout);
    const names = ['blockEvents', 'settings', 'roleChange', 'activeScene', 'sourceAdded', 'exportResult'];
    assert.deepEqual(Object.keys(calls).sort(), [...names].sort(), run.stdout);
    const reached = {};
    for (const error of seen) {
      reached[error.message] = (reached[error.message] || 0) + 1;
      assert.match(error.stack.split('\n')[1], new RegExp(`at ${error.message} `), error.stack);
    }
    assert.deepEqual(reached, calls);
    assert.doesNotMatch(run.stderr, /DEP0168/);
  });
