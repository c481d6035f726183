// Time and peak memory of inputs that once cost far more than their size:
// long texts laid out in one text block, a 500-MB image-fill URI and a 3-GB
// HTTP body from a local server. Each case runs in a process of its own
// (peak memory is the process's VmHWM) and is stopped after a time limit
// or above a memory limit, so that a case gone wrong cannot take the machine.
//   node bench/hostile_inputs.js [case ...] [--limit-s 180] [--limit-mb 9000]
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};

// A text of `bytes` bytes: words of 2 to 11 letters and a line feed now and then.
function textOf(bytes) {
  const words = ['lorem', 'ipsum', 'dolor', 'sit', 'amet', 'consectetur', 'adipiscing', 'elit', 'sed', 'do'];
  let s = 1;
  const parts = [];
  let length = 0;
  while (length < bytes) {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    const part = words[(s >>> 16) % 10] + ((s >>> 8) % 97 === 0 ? '\n' : ' ');
    parts.push(part);
    length += part.length;
  }
  return parts.join('').slice(0, bytes);
}

function pageOf(engine) {
  const scene = engine.createScene();
  const page = engine.create('page');
  engine.appendChild(scene, page);
  engine.setWidth(page, 800);
  engine.setHeight(page, 600);
  return page;
}

// Lays out one text block of the text and waits for its height.
function layOutText(engine, bytes) {
  const page = pageOf(engine);
  const text = textOf(bytes);
  const block = engine.create('text');
  engine.appendChild(page, block);
  engine.setWidth(block, 300);
  engine.setHeightMode(block, 'Auto');
  const started = Date.now();
  engine.setString(block, 'text/text', text);
  engine.update();
  while (!(engine.getHeight(block) > 0)) engine.update();
  return { ms: Date.now() - started, outcome: `height ${Math.round(engine.getHeight(block))}` };
}

// An image fill whose URI is a data URI of `bytes` bytes, then an update.
function longUri(engine, bytes) {
  const page = pageOf(engine);
  const uri = `data:image/png;base64,${'A'.repeat(bytes - 22)}`;
  const fill = engine.createFill('image');
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, fill);
  engine.appendChild(page, graphic);
  const started = Date.now();
  let outcome;
  try {
    engine.setString(fill, 'fill/image/imageFileURI', uri);
    engine.update();
    outcome = `taken, state ${JSON.stringify(engine.getState(fill))}`;
  } catch (error) {
    outcome = `refused: ${error.message.slice(0, 60).trim()}…`;
  }
  return { ms: Date.now() - started, outcome };
}

// An image fill fetched from a local server that streams `bytes` bytes
// without a length (chunked) or with one.
async function bigBody(engine, bytes, declared) {
  const chunk = Buffer.alloc(1 << 20, 0x41);
  const server = http.createServer((request, response) => {
    response.writeHead(200, declared ? { 'Content-Length': String(bytes) } : {});
    let sent = 0;
    const pump = () => {
      while (!response.destroyed && sent < bytes) {
        sent += chunk.length;
        if (!response.write(chunk)) return response.once('drain', pump);
      }
      response.end();
    };
    pump();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const page = pageOf(engine);
  const fill = engine.createFill('image');
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, fill);
  engine.appendChild(page, graphic);
  const started = Date.now();
  engine.setString(fill, 'fill/image/imageFileURI', `http://127.0.0.1:${server.address().port}/body`);
  // An export loads the fill while the engine updates.
  let settled = false;
  let outcome = 'exported';
  engine.exportToBuffer(graphic, 'image/png').then(
    () => { settled = true; },
    (error) => { settled = true; outcome = error.message.slice(0, 60).trim(); });
  while (!settled) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  const ms = Date.now() - started;
  server.closeAllConnections();
  server.close();
  return { ms, outcome: `${outcome}; fill ${JSON.stringify(engine.getState(fill))}` };
}

const cases = {
  'text 64 KB': (engine) => layOutText(engine, 64 * 1024),
  'text 256 KB': (engine) => layOutText(engine, 256 * 1024),
  'text 1 MB': (engine) => layOutText(engine, 1024 * 1024),
  'image-fill URI 500 MB': (engine) => longUri(engine, 500 * 1024 * 1024),
  'HTTP body 3 GB, chunked': (engine) => bigBody(engine, 3 * 1024 ** 3, false),
  'HTTP body 3 GB, declared': (engine) => bigBody(engine, 3 * 1024 ** 3, true),
};

function peakMB() {
  return Number(/VmHWM:\s+(\d+) kB/.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]) / 1024;
}

async function runOne(name) {
  const { createEngine } = require('..');
  const engine = createEngine('', 'cpu');
  const result = await cases[name](engine);
  process.stdout.write(JSON.stringify({ ...result, peakMB: Math.round(peakMB()) }));
  engine.dispose();
}

// Runs the case in a child process, stopped past the limits.
function measure(name, limitS, limitMB) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [__filename, '--run', name], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    let stopped = '';
    child.stdout.on('data', (data) => { out += data; });
    const watch = setInterval(() => {
      try {
        const rss = Number(/VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${child.pid}/status`, 'utf8'))[1]) / 1024;
        if (rss > limitMB) { stopped = `stopped above ${limitMB} MB`; child.kill('SIGKILL'); }
      } catch { /* ended */ }
    }, 100);
    const timer = setTimeout(() => { stopped = `stopped after ${limitS} s`; child.kill('SIGKILL'); }, limitS * 1000);
    child.on('exit', () => {
      clearInterval(watch);
      clearTimeout(timer);
      resolve(stopped ? { outcome: stopped } : JSON.parse(out));
    });
  });
}

async function main() {
  if (process.argv[2] === '--run') return runOne(process.argv[3]);
  const wanted = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') && !all[i - 1]?.startsWith('--'));
  const names = wanted.length > 0 ? wanted : Object.keys(cases);
  for (const name of names) {
    if (!(name in cases)) throw new Error(`no case named "${name}"; cases: ${Object.keys(cases).join(', ')}`);
    const r = await measure(name, option('--limit-s', 180), option('--limit-mb', 9000));
    const time = r.ms === undefined ? '' : `${(r.ms / 1000).toFixed(2)} s`;
    const memory = r.peakMB === undefined ? '' : `${r.peakMB} MB`;
    console.log(`${name.padEnd(28)} ${time.padStart(9)} ${memory.padStart(9)}  ${r.outcome}`);
  }
}

main();
