// Timeline editing and media into blocks: splitting a timed block (with the
// trims of its video continuing each other at any speed), audio blocks
// copied from a video's audio tracks, caption blocks from SubRip and WebVTT
// files, and an MP4 whose index sits at its end streamed from an HTTP
// server by byte ranges.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pageOfSize, addGraphic, colorFill } = require('./blocks_support.js');
const { pixelView } = require('./image_files.js');
const { cpuEngine, fileURI, settle, videoPage } = require('./media_engine.js');
const { dir, greyVideo, greyLevel, referenceLevels, write } = require('./media_files.js');
const { longVideo, twoTrackVideo, paddedGreyVideo, rangeServer, discover } = require('./media_blocks_files.js');

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-6, `${what}: ${actual} against ${expected}`);

test('split continues time offset, duration and trim of a video block at speeds 1 and 2', async (t) => {
  const engine = cpuEngine(t);
  for (const speed of [1, 2]) {
    const { fill, graphic } = videoPage(engine, fileURI(longVideo()));
    await settle(engine, engine.forceLoadAVResource(fill));
    engine.setPlaybackSpeed(fill, speed);
    engine.setDuration(graphic, 10);
    engine.setTimeOffset(graphic, 2);
    engine.setTrimOffset(fill, 1);  // a second into the medium
    const copy = engine.split(graphic, 4);
    const copyFill = engine.getFill(copy);
    assert.notEqual(copyFill, fill);
    near(engine.getTimeOffset(graphic), 2, `speed ${speed}: offset`);
    near(engine.getDuration(graphic), 4, `speed ${speed}: duration`);
    near(engine.getTrimLength(fill), 4, `speed ${speed}: trim length`);
    near(engine.getTimeOffset(copy), 6, `speed ${speed}: copy offset`);
    near(engine.getDuration(copy), 6, `speed ${speed}: copy duration`);
    near(engine.getTrimLength(copyFill), 6, `speed ${speed}: copy trim length`);
    // Trim offsets read in seconds of the timeline: the copy's medium starts
    // where the first part's ends, 1 + 4 * speed seconds into the file.
    near(engine.getTrimOffset(copyFill) * speed, 1 + 4 * speed, `speed ${speed}: copy trim offset in the medium`);
    assert.deepEqual(engine.findAllSelected(), [copy]);
    assert.equal(engine.getParent(copy), engine.getParent(graphic));
  }
  const { fill, graphic } = videoPage(engine, fileURI(longVideo()));
  await settle(engine, engine.forceLoadAVResource(fill));
  engine.setLooping(fill, true);
  engine.setDuration(graphic, 10);
  near(engine.getTrimOffset(engine.getFill(engine.split(graphic, 3))), 0, 'a looping medium starts again');
});

test('split refuses times outside the block and blocks without timing', (t) => {
  const engine = cpuEngine(t);
  const { page } = pageOfSize(engine, [64, 64]);
  const graphic = addGraphic(engine, page, 'rect', [0, 0, 10, 10], colorFill(engine));
  engine.setDuration(graphic, 5);
  const children = engine.getChildren(page).length;
  for (const time of [0, 5, 7, -1]) {
    assert.throws(() => engine.split(graphic, time),
      /Could not split block of type "\/\/velmar.qor\/graphic": Split time must be within the block's duration bounds/);
  }
  assert.throws(() => engine.split(graphic, NaN), { message: 'The value nan of time is out of range: it must be a finite number.\n' });
  assert.equal(engine.getChildren(page).length, children, 'refused splits add nothing');
  assert.throws(() => engine.split(page, 1), /Could not split block of type "\/\/velmar.qor\/page"/);
  assert.throws(() => engine.split(987654, 1), /Block 987654 is unknown/);
  assert.throws(() => engine.split(graphic), /Block ID and time expected/);
  const copy = engine.split(graphic, 2);
  near(engine.getDuration(copy), 3, 'a block without media');
  assert.equal(engine.getChildren(page).indexOf(copy), engine.getChildren(page).indexOf(graphic) + 1);
});

test('duplicate and split of a clip inside a track keep the copy in the track, right after the clip', (t) => {
  const engine = cpuEngine(t);
  const { page } = pageOfSize(engine, [64, 64]);
  const track = engine.create('track');
  engine.appendChild(page, track);
  const clips = [0, 1, 2].map(() => {
    const clip = addGraphic(engine, page, 'rect', [0, 0, 10, 10], colorFill(engine));
    engine.appendChild(track, clip);
    engine.setDuration(clip, 2);
    return clip;
  });
  engine.update();
  const copy = engine.duplicate(clips[1]);
  assert.deepEqual(engine.getChildren(track), [clips[0], clips[1], copy, clips[2]]);
  assert.equal(engine.getParent(copy), track);
  const second = engine.split(clips[0], 0.5);
  assert.deepEqual(engine.getChildren(track), [clips[0], second, clips[1], copy, clips[2]]);
  near(engine.getTimeOffset(second), engine.getTimeOffset(clips[0]) + 0.5, 'the second part starts at the cut');
  assert.deepEqual(engine.getChildren(page), [track], 'nothing left the track');
});

test('audio blocks from the audio tracks of a video', async (t) => {
  const engine = cpuEngine(t);
  const { fill, graphic } = videoPage(engine, fileURI(twoTrackVideo()));
  await settle(engine, engine.forceLoadAVResource(fill));
  const tracks = engine.getAudioInfoFromVideo(fill);
  assert.equal(tracks.length, 2);
  assert.ok(Math.abs(tracks[0].audioDuration - tracks[1].audioDuration) > 0.3, 'the tracks differ in length');
  const blocks = engine.createAudiosFromVideo(graphic);
  assert.equal(blocks.length, 2);
  blocks.forEach((block, i) => {
    assert.equal(engine.getType(block), '//velmar.qor/audio');
    near(engine.getDuration(block), tracks[i].audioDuration, `track ${i} duration`);
    assert.equal(engine.hasParent(block), false);
    const uri = engine.getString(block, 'audio/fileURI');
    assert.match(uri, /^buffer:\/\/\d+$/);
    // The copy is an M4A file of that one track.
    const file = path.join(dir, `track-${i}.m4a`);
    fs.writeFileSync(file, engine.getBufferData(uri, 0, engine.getBufferLength(uri)));
    const { text, seconds } = discover(file);
    assert.equal((text.match(/audio #/g) || []).length, 1, text);
    assert.doesNotMatch(text, /video #/);
    assert.ok(Math.abs(seconds - tracks[i].audioDuration) < 0.05, `track ${i}: ${seconds} s`);
    assert.match(text, new RegExp(`Channels: ${tracks[i].channels}`));
  });
  assert.equal(engine.isMuted(fill), false, 'the video keeps its sound');
  assert.equal(await settle(engine, engine.getMimeType(engine.getString(blocks[1], 'audio/fileURI'))), 'audio/mp4');
  const single = engine.createAudioFromVideo(fill, 1);
  near(engine.getDuration(single), tracks[1].audioDuration, 'one track');
  // A trimmed video: its audio plays the same part.
  engine.setTrimOffset(fill, 0.2);
  engine.setTrimLength(fill, 0.25);
  const trimmed = engine.createAudioFromVideo(fill, 0);
  near(engine.getTrimOffset(trimmed), 0.2, 'trim offset');
  near(engine.getTrimLength(trimmed), 0.25, 'trim length');
  near(engine.getDuration(trimmed), 0.25, 'duration of the trimmed part');
  assert.throws(() => engine.createAudioFromVideo(fill, 2), /Audio track index 2 is out of bounds. Valid range: 0-1/);
  assert.throws(() => engine.createAudioFromVideo(fill, -1), /Audio track index -1 is out of bounds/);
  // Numbers that would wrap to a track's index name themselves.
  for (const [index, message] of [[2 ** 32, /The value 4294967296 of trackIndex is out of range/],
    [2 ** 32 + 1, /The value 4294967297 of trackIndex is out of range/], [NaN, /The value nan of trackIndex is out of range/],
    [-Infinity, /The value -inf of trackIndex is out of range/]]) {
    assert.throws(() => engine.createAudioFromVideo(fill, index), message, String(index));
  }
  const silent = videoPage(engine, fileURI(greyVideo()));
  await settle(engine, engine.forceLoadAVResource(silent.fill));
  assert.throws(() => engine.createAudiosFromVideo(silent.fill), /The video does not contain any audio\./);
  assert.throws(() => engine.createAudioFromVideo(silent.page), /The block does not have a video fill/);
});

const srt = [
  '1', '00:00:01,500 --> 00:00:04,000', '<i>First</i> line', 'goes on', '',
  '2', '00:00:05,000 --> 00:00:06,250', 'JOHN: Second', '',
  '3', '00:01:00,000 --> 00:00:59,000', '(laughs)', '',
].join('\r\n');

test('caption blocks from a SubRip file, one per cue, and from WebVTT', async (t) => {
  const engine = cpuEngine(t);
  engine.createScene();
  const blocks = await settle(engine, engine.createCaptionsFromURI(fileURI(write('three.srt', srt))));
  assert.equal(blocks.length, 3);
  const seen = blocks.map((b) => [engine.getType(b), engine.getTimeOffset(b), engine.getDuration(b),
    engine.getString(b, 'text/text'), engine.hasParent(b)]);
  assert.deepEqual(seen, [
    ['//velmar.qor/caption', 1.5, 2.5, 'First line goes on', false],
    ['//velmar.qor/caption', 5, 1.25, 'Second', false],
    // Ends before it starts: no time at all, not a negative one; a text
    // that is only a description is kept.
    ['//velmar.qor/caption', 60, 0, '(laughs)', false],
  ]);
  const vtt = 'WEBVTT\n\n00:00:01.000 --> 00:00:02.000 align:start\nHello\n\n00:00:03.000 --> 00:00:04.500\nBye\n';
  const cues = await settle(engine, engine.createCaptionsFromURI(fileURI(write('two.vtt', vtt))));
  assert.deepEqual(cues.map((b) => [engine.getTimeOffset(b), engine.getDuration(b), engine.getString(b, 'text/text')]),
    [[1, 1, 'Hello'], [3, 1.5, 'Bye']]);
});

test('caption import errors settle the promise once', async (t) => {
  const engine = cpuEngine(t);
  engine.createScene();
  const failing = async (uri, pattern) => assert.rejects(settle(engine, engine.createCaptionsFromURI(uri)), pattern);
  await failing('', /The resource has an empty URI/);
  await failing('  \t', /The resource has an empty URI/);
  await failing(fileURI(path.join(dir, 'missing.srt')), /Failed to load resource '.*missing.srt': Fetch failed/);
  await failing(fileURI(write('empty.srt', 'WEBVTT\n')), /expected 'text\/srt', 'application\/x-subrip' or 'text\/vtt'|no captions found/);
  await failing(fileURI(write('nothing.vtt', 'WEBVTT\n\n')), /Invalid mime-type|no captions found/);
  assert.throws(() => engine.createCaptionsFromURI(5), /URI expected/);
  engine.setSettingBool('features/videoCaptionsEnabled', false);
  await failing(fileURI(write('again.srt', srt)), /Creation of captions is not allowed/);
});

test('caption imports skip WebVTT style, region and comment blocks, never wrap times and keep to their limits', async (t) => {
  const engine = cpuEngine(t);
  engine.createScene();
  const captions = () => engine.findByType('//velmar.qor/caption').length;
  const cue = (i, times = '00:00:01,000 --> 00:00:02,000', text = `Cue ${i}`) => `${i}\n${times}\n${text}\n\n`;
  const above = (what, value, max, setting) => `${what} ${value} is above the limit of ${max} set by "${setting}".`;
  const read = async (name, text) => {
    const blocks = await settle(engine, engine.createCaptionsFromURI(fileURI(write(name, text))));
    return blocks.map((b) => [engine.getTimeOffset(b), engine.getDuration(b), engine.getString(b, 'text/text')]);
  };
  const styled = 'WEBVTT\n\nSTYLE\n::cue {\n  color: yellow;\n}\n\nREGION\nid:fred width:40%\n\n' +
    'NOTE a comment\n\n00:00:01.000 --> 00:00:02.000\nHello\n\nNOTE\n\n00:00:03.000 --> 00:00:04.000\nBye\n';
  assert.deepEqual(await read('styled.vtt', styled), [[1, 1, 'Hello'], [3, 1, 'Bye']]);
  // Minutes of 20 digits, and hours whose milliseconds pass 64 bits, are
  // unreadable: 0 ms.
  assert.deepEqual(await read('huge.srt', cue(1, '00:99999999999999999999:00,000 --> 00:00:02,000') +
    cue(2, '2562047788016:00:00,000 --> 00:00:03,000')), [[0, 2, 'Cue 1'], [0, 3, 'Cue 2']]);

  const before = captions();
  const refusals = [
    [Array.from({ length: 10001 }, (_, i) => cue(i + 1)).join(''), above('The number of cues', 10001, 10000, 'captions/maxCues')],
    [cue(1, undefined, 'x'.repeat((1 << 20) + 1)), above('Text length', (1 << 20) + 1, 1 << 20, 'text/maxLength')],
    [Array.from({ length: 30000 }, () => 'STYLE\n::cue {}\n\n').join('') + cue(1) + cue(2), null],
  ];
  for (const [text, message] of refusals) {
    const import_ = engine.createCaptionsFromURI(fileURI(write('many.srt', text)));
    if (message === null) {
      assert.equal((await settle(engine, import_)).length, 2);
      continue;
    }
    await assert.rejects(settle(engine, import_), { message: `${message}\n` });
  }
  assert.equal(captions(), before + 2);
  engine.setSettingInt('captions/maxCues', 2);
  await assert.rejects(settle(engine, engine.createCaptionsFromURI(fileURI(write('three.srt', cue(1) + cue(2) + cue(3))))),
    { message: `${above('The number of cues', 3, 2, 'captions/maxCues')}\n` });
  engine.setSettingInt('captions/maxCues', 0);
  assert.equal((await read('three.srt', cue(1) + cue(2) + cue(3))).length, 3);
});

test('an MP4 with its index at its end streams by ranges and shows the right frame', { timeout: 120000 }, async (t) => {
  const file = paddedGreyVideo(11 << 20);
  const server = await rangeServer({ '/grey.mp4': file });
  t.after(() => server.close());
  const engine = cpuEngine(t);
  const { page, fill } = videoPage(engine, server.url('/grey.mp4'));
  for (const start = Date.now(); !engine.unstable_isAVResourceLoaded(fill) && Date.now() - start < 60000;) {
    engine.update();
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  assert.ok(engine.unstable_isAVResourceLoaded(fill), 'ready once the index has arrived');
  assert.equal(engine.getVideoWidth(fill), 64);
  near(engine.getAVResourceTotalDuration(fill), 1.0, 'duration');
  const reference = referenceLevels(greyVideo());
  for (const k of [0, 12, 29]) {
    engine.setPlaybackTime(page, k / 30);
    const raw = await settle(engine, engine.exportToBuffer(page, 'application/octet-stream'), 60000);
    const [r] = pixelView(64, 64, raw).at(32, 32);
    assert.ok(Math.abs(r - reference[k]) <= 2 && Math.abs(r - greyLevel(k)) <= 6, `frame ${k}: ${r} against ${reference[k]}`);
  }
  const requests = server.log.filter((entry) => entry.path === '/grey.mp4');
  assert.ok(requests.length >= 3, JSON.stringify(requests));
  for (const entry of requests) assert.match(entry.range || '', /^bytes=\d+-\d+$/, 'no whole download');
  // The index was asked for before any media data behind the first window.
  const size = fs.statSync(file).size;
  const starts = requests.map((entry) => Number(/bytes=(\d+)/.exec(entry.range)[1]));
  assert.ok(starts.slice(0, 4).some((s) => s > size - (1 << 20)), `early requests: ${starts}`);
});
