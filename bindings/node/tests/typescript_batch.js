#!/usr/bin/env node
// Checks several TypeScript projects in one process with one compiler, as
// `tsc -p <tsconfig>` checks each: run as
//
//   node typescript_batch.js <compiler folder> < job.json
//
// where the job on stdin is [{ name, folder, config }, ...] (config: a tsconfig.json
// path; folder: where tsc would run, which the messages name files from).
// Prints [{ name, status, out }, ...] as JSON, in the job's order, with the
// messages tsc prints to a pipe and a status that is 0 exactly when tsc's
// would be. The projects share what they parse: a declaration file (a lib
// file of TypeScript's, @types/node, index.d.ts) is parsed and bound once
// for all projects whose options parse it alike, through the compiler's own
// document registry, which keys it by every option that affects a parse or
// a bind; each project is still checked by a program of its own, strictly as
// its tsconfig says.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const [compilerFolder] = process.argv.slice(2);
// A check of a few seconds gains nothing from V8's optimising compiler
// starting on the checker's large functions after a few thousand calls: it
// took half of the process's CPU, on threads beside the one checking. With a
// budget several times the default, only what runs hot all along is
// optimised (about a third less CPU, the same time). It changes nothing the
// compiler answers.
require('node:v8').setFlagsFromString('--interrupt-budget=500000');
const ts = require(path.join(compilerFolder, 'node_modules', 'typescript'));

// tsc parses the JSDoc of TypeScript files only as far as type errors need
// (5.3 on); the registry must parse as the host asks.
const jsDocParsingMode = ts.JSDocParsingMode ? ts.JSDocParsingMode.ParseForTypeErrors : undefined;
const registry = ts.createDocumentRegistry(ts.sys.useCaseSensitiveFileNames, '', jsDocParsingMode);
const texts = new Map();

function readText(fileName) {
  if (!texts.has(fileName)) texts.set(fileName, ts.sys.readFile(fileName));
  return texts.get(fileName);
}

function hostFor(options) {
  const host = ts.createCompilerHost(options);
  if (jsDocParsingMode !== undefined) host.jsDocParsingMode = jsDocParsingMode;
  host.readFile = readText;
  host.getSourceFile = (fileName, languageVersionOrOptions, onError) => {
    const text = readText(fileName);
    if (text === undefined) {
      if (onError) onError(`Cannot read file '${fileName}'.`);
      return undefined;
    }
    return registry.acquireDocument(fileName, options, ts.ScriptSnapshot.fromString(text), '1', undefined, languageVersionOrOptions);
  };
  return host;
}

// The diagnostics tsc reports for a program, in its order: those of the
// config file, then syntax; the options' and the global ones only without a
// syntax error, the semantic ones only without any before them.
function diagnosticsOf(program) {
  const all = [...program.getConfigFileParsingDiagnostics()];
  const before = all.length;
  all.push(...program.getSyntacticDiagnostics());
  if (all.length === before) {
    all.push(...program.getOptionsDiagnostics(), ...program.getGlobalDiagnostics());
    if (all.length === before) all.push(...program.getSemanticDiagnostics());
  }
  all.push(...program.emit().diagnostics);
  return ts.sortAndDeduplicateDiagnostics(all);
}

function check({ name, folder, config }) {
  process.chdir(folder);
  const unrecoverable = [];
  const parsed = ts.getParsedCommandLineOfConfigFile(config, {},
    { ...ts.sys, onUnRecoverableConfigFileDiagnostic: (d) => unrecoverable.push(d) });
  let diagnostics = unrecoverable;
  if (parsed) {
    const program = ts.createProgram({
      rootNames: parsed.fileNames, options: parsed.options, projectReferences: parsed.projectReferences,
      host: hostFor(parsed.options), configFileParsingDiagnostics: ts.getConfigFileParsingDiagnostics(parsed),
    });
    diagnostics = diagnosticsOf(program);
  }
  const format = {
    getCurrentDirectory: () => folder, getNewLine: () => '\n',
    getCanonicalFileName: (f) => (ts.sys.useCaseSensitiveFileNames ? f : f.toLowerCase()),
  };
  return { name, status: diagnostics.length > 0 ? 1 : 0, out: ts.formatDiagnostics(diagnostics, format) };
}

const job = JSON.parse(fs.readFileSync(0, 'utf8'));
process.stdout.write(JSON.stringify(job.map(check)));
