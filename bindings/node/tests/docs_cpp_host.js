#!/usr/bin/env node
// The C++ hosts that the README and docs/ show, as written: for each C++
// code block, a CMake project whose CMakeLists.txt is the CMake code block
// before it in its document (the package's find_package and the link to
// vantor::engine) after a head that makes its executable `my_host` of the
// block, which is main.cpp. A CMake block that no C++ block follows and
// that differs from those that one does gets a project of its own with the
// first C++ block. scripts/cpp_host_test.sh builds each against the
// installed package and runs it.
//
//   node bindings/node/tests/docs_cpp_host.js <folder>
//
// writes <folder>/<n>/ for each project, with a file `source` naming the
// blocks' documents and lines, and prints the folders, one a line.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { documentBlocks } = require('./markdown_blocks.js');

const HEAD = ['cmake_minimum_required(VERSION 3.25)', 'project(docs_host CXX)', 'add_executable(my_host main.cpp)', ''].join('\n');

function hostProjects(blocks) {
  const projects = [];
  const cpp = blocks.filter((block) => block.language === 'cpp');
  for (const program of cpp) {
    const cmake = blocks.filter((block) => block.language === 'cmake' && block.document === program.document &&
      block.index < program.index).pop();
    if (!cmake) throw new Error(`${program.document}:${program.line}: no CMake code block before this C++ block`);
    projects.push({ cmake, program });
  }
  for (const cmake of blocks.filter((block) => block.language === 'cmake')) {
    if (projects.some((project) => project.cmake.code === cmake.code)) continue;
    if (cpp.length === 0) throw new Error(`${cmake.document}:${cmake.line}: no C++ code block to build with this CMake block`);
    projects.push({ cmake, program: cpp[0] });
  }
  return projects;
}

function main() {
  const folder = process.argv[2];
  if (!folder) throw new Error('usage: docs_cpp_host.js <folder>');
  hostProjects(documentBlocks()).forEach(({ cmake, program }, i) => {
    const project = path.resolve(folder, String(i + 1));
    fs.mkdirSync(project, { recursive: true });
    fs.writeFileSync(path.join(project, 'CMakeLists.txt'), HEAD + cmake.code);
    fs.writeFileSync(path.join(project, 'main.cpp'), program.code);
    fs.writeFileSync(path.join(project, 'source'),
      `the CMake block of ${cmake.document}:${cmake.line} and the C++ block of ${program.document}:${program.line}\n`);
    console.log(project);
  });
}

if (require.main === module) {
  try {
    main();
  } catch (error) {
    console.error(`docs_cpp_host: ${error.message}`);
    process.exit(1);
  }
}

module.exports = { hostProjects };
