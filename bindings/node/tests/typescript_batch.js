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
// its tsconfig says. The compiler's own files (its lib files and the @types
// packages beside it) are checked only where the project's files could
// change what they report (semanticDiagnosticsOf): elsewhere an error there
// would be one of those packages under these options, the same in every
// project.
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

// The compiler's own files: TypeScript's lib files and the @types packages
// installed beside it (build/typescript/<version>/node_modules).
const compilerFiles = path.resolve(compilerFolder) + path.sep;
const isCompilerFile = (fileName) => path.resolve(fileName).startsWith(compilerFiles);

// Whether the project's own files leave what the compiler's files check as
// it is without them: what a file of @types/node reports depends on its own
// text, the options, the modules it imports (none of the project's) and the
// global scope, and the project's files add nothing to the global scope
// where each is a module (its declarations stay its own) that augments no
// module nor the global scope, declares no global name for itself
// (`export as namespace`) and names no lib, types or file by a directive.
// These are what the checker merges into the global scope from a file.
function standsApart(file) {
  return ts.isExternalModule(file) && Array.isArray(file.moduleAugmentations) && file.moduleAugmentations.length === 0 &&
    !file.symbol?.globalExports?.size && !file.jsGlobalAugmentations?.size && !file.patternAmbientModules?.length &&
    file.referencedFiles.length === 0 && file.typeReferenceDirectives.length === 0 && file.libReferenceDirectives.length === 0;
}

// The semantic diagnostics of a program: where the project's files stand
// apart, those of its own files only, since the compiler's files then report
// what they report in any project of these options, which says nothing of
// the project (checking @types/node took a third to a half of a project's
// check, once for every project that loads it); otherwise every file's, as
// tsc reports them.
function semanticDiagnosticsOf(program) {
  const own = program.getSourceFiles().filter((file) => !isCompilerFile(file.fileName));
  if (!own.every(standsApart)) return program.getSemanticDiagnostics();
  return own.flatMap((file) => program.getSemanticDiagnostics(file));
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
    if (all.length === before) all.push(...semanticDiagnosticsOf(program));
  }
  // Under noEmit (without incremental build information to write) tsc's
  // emit writes nothing and reports nothing; TypeScript 4 checks every file
  // for it first all the same, which would undo the saving above.
  const options = program.getCompilerOptions();
  if (!options.noEmit || options.incremental || options.composite) all.push(...program.emit().diagnostics);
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
