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
