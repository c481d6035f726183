'use strict';
// The edge value sweep of the settings a scene document carries (its
// "settings" object): every such key gets the values at the edges of its
// type and a few more drawn from the seed, as the block keys do in
// property_sweep.js. Each value is refused by its setter, or taken: then a
// scene saved after it and loaded with the document's settings applied
// reads under the key what the engine read before the save.
//
// The settings are the engine's, one value of a key at a time: the n-th
// round sets the n-th value of every key (the seed orders them, and the
// writes), saves once and loads once. A value whose reading a later write
// of its round changed, or that disagrees, is tried again alone.
//
// Used by property_sweep.test.js and bench/property_sweep.js beside the
// sweep of the block keys.
const { isDeepStrictEqual } = require('node:util');
const { generator } = require('./history_walk.js');
const { valuesFor, unstorable, describe, attempt, reading, settle } = require('./property_sweep.js');

// Keys a document names that it never sets, on purpose: where the engine
// loads from stays the host's.
const NOT_APPLIED = /^(basePath|web\/.*)$/;
// The font settings: a document sets one only to a font inside what the
// engine ships or holds (a bundle or buffer URI, a relative path that stays
// below the base), else the engine keeps its own. Those of the first kind
// are tried besides the edges, and must come back.
const FONT_URIS = /^(defaultFontFileUri|defaultEmojiFontFileUri|fallbackFontUri|page\/title\/fontFileUri)$/;
const CONTAINED_FONTS = ['', 'bundle://sweep/fonts/a.ttf', 'buffer://sweep-font', 'fonts/a.ttf'];

const getter = (type) => `getSetting${type}`;
const setter = (type) => `setSetting${type}`;

// The keys the scene documents of `engine` carry, with their types; keys
// no setter reads (a retired one) are left out.
async function carriedKeys(engine) {
  const scene = engine.createScene();
  engine.appendChild(scene, engine.create('page'));
  const text = await engine.saveSceneToString(scene);
  const { settings } = JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  const keys = [];
  for (const key of Object.keys(settings)) {
    if (key === 'version' || NOT_APPLIED.test(key)) continue;
    const type = attempt(() => engine.getSettingType(key));
    if (type.error || attempt(() => engine[getter(type.value)](key)).error) continue;
    keys.push({ key, type: type.value });
  }
  return keys;
}

// Every (key, value) to try, each in the round of its place among its key's
// values; the writes of a round in the seed's order.
function plan(engine, keys, random, extra) {
  const rounds = [];
  for (const { key, type } of keys) {
    const enumValues = () => engine.getSettingEnumOptions(key);
    const values = [...valuesFor(engine, key, type, random, extra, enumValues),
      ...(FONT_URIS.test(key) ? CONTAINED_FONTS : [])]
      .map((value) => ({ value, at: random() })).sort((a, b) => a.at - b.at);
    for (const [round, { value }] of values.entries()) {
      while (rounds.length <= round) rounds.push([]);
      rounds[round].push({ kind: 'setting', key, type, value });
    }
  }
  for (const edits of rounds) {
    for (let i = edits.length - 1; i > 0; --i) {
      const j = Math.floor(random() * (i + 1));
      [edits[i], edits[j]] = [edits[j], edits[i]];
    }
  }
  return rounds;
}

// Sets `edits` in `source`, saves a scene and loads it into `loaded` with
// its settings. Returns the refused edits, the taken ones and the
// disagreements ({ edit, text }).
async function check(source, loaded, edits) {
  const taken = [];
  const refused = [];
  for (const edit of edits) {
    const set = attempt(() => source[setter(edit.type)](edit.key, edit.value));
    if (set.error) {
      refused.push({ ...edit, error: set.error });
      continue;
    }
    taken.push({ ...edit, immediate: reading(attempt(() => source[getter(edit.type)](edit.key))) });
  }
  const found = [];
  for (const edit of taken) {
    edit.before = reading(attempt(() => source[getter(edit.type)](edit.key)));
    edit.masked = !isDeepStrictEqual(edit.before, edit.immediate);
    const reason = unstorable(edit);
    if (reason) found.push({ edit, text: `taken, though ${reason}` });
  }
  for (const edit of refused) {
    if (!(edit.error instanceof Error) || String(edit.error.message).trim() === '') {
      found.push({ edit, text: 'refused without a message' });
    }
  }
  const own = new Map(taken.map((edit) => [edit.key, reading(attempt(() => loaded[getter(edit.type)](edit.key)))]));
  const scene = source.createScene();
  source.appendChild(scene, source.create('page'));
  const saved = await settle(source.saveSceneToString(scene));
  const load = saved.error ? saved : await settle(loaded.loadSceneFromString(saved.value, true));
  if (load.error) {
    const what = saved.error ? 'the scene does not save' : 'the saved scene does not load';
    for (const edit of taken) found.push({ edit, text: `taken, but ${what}: ${load.error.message.trim()}` });
    return { refused, taken, found };
  }
  for (const edit of taken.filter((e) => !e.masked)) {
    const after = reading(attempt(() => loaded[getter(edit.type)](edit.key)));
    const kept = FONT_URIS.test(edit.key) && !CONTAINED_FONTS.includes(edit.value) &&
      isDeepStrictEqual(after, own.get(edit.key));
    if (!kept && !isDeepStrictEqual(after, edit.before)) {
      found.push({ edit, text: `read ${describe(edit.before)}, the scene document loads ${describe(after)}` });
    }
  }
  return { refused, taken, found };
}

// Runs the settings sweep of `seed` with `extra` drawn values per key.
// Returns the counts (keys, values tried, refused, and taken and given
// back) and every disagreement, each of a value alone in fresh engines.
async function sweepSettings(mod, seed, { extra = 1 } = {}) {
  const random = generator(seed ^ 0x5e77);
  const fresh = () => [mod.createEngine('', 'cpu'), mod.createEngine('', 'cpu')];
  const alone = async (edit) => {
    const [source, loaded] = fresh();
    try {
      return await check(source, loaded, [edit]);
    } finally {
      source.dispose();
      loaded.dispose();
    }
  };
  const [source, loaded] = fresh();
  try {
    const keys = await carriedKeys(source);
    const rounds = plan(source, keys, random, extra);
    let refused = 0;
    let roundTripped = 0;
    const failures = [];
    for (const edits of rounds) {
      const result = await check(source, loaded, edits);
      refused += result.refused.length;
      const failing = new Set(result.found.map(({ edit }) => edit));
      roundTripped += result.taken.filter((edit) => !edit.masked && !failing.has(edit)).length;
      const again = [...new Set([...failing, ...result.taken.filter((edit) => edit.masked)])];
      for (const edit of again) {
        const { key, type, value, kind } = edit;
        const single = await alone({ kind, key, type, value });
        if (single.found.length === 0 && !edit.masked) {
          failures.push(`setting ${key} = ${describe(value)}: ${result.found.find((f) => f.edit === edit).text}` +
            ' (beside the other settings of its round)');
        }
        for (const { text } of single.found) failures.push(`setting ${key} = ${describe(value)}: ${text}`);
        if (edit.masked && single.found.length === 0) roundTripped += 1;
      }
    }
    const values = rounds.reduce((sum, edits) => sum + edits.length, 0);
    return { keys: keys.length, values, refused, roundTripped, failures };
  } finally {
    source.dispose();
    loaded.dispose();
  }
}

// The disagreements of `rounds` (lists of { key, type, value }), each round
// set, saved and loaded in turn in the same two engines: values a sweep
// found, tried again.
async function checkSettings(mod, rounds) {
  const source = mod.createEngine('', 'cpu');
  const loaded = mod.createEngine('', 'cpu');
  try {
    const failures = [];
    for (const edits of rounds) {
      const { found } = await check(source, loaded, edits.map((edit) => ({ kind: 'setting', ...edit })));
      for (const { edit, text } of found) failures.push(`setting ${edit.key} = ${describe(edit.value)}: ${text}`);
    }
    return failures;
  } finally {
    source.dispose();
    loaded.dispose();
  }
}

module.exports = { sweepSettings, checkSettings };
