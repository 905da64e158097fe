#!/usr/bin/env node
// Compiles .ink files with the pinned inkjs compiler, in one process:
//   node compile.js in1.ink out1.json [in2.ink out2.json ...]
// Each output is written only when compilation succeeds; errors go to stderr, prefixed
// with the input's name. Exit status 1 when any file failed. INCLUDEs resolve relative
// to each input's folder. Outputs start with a byte-order mark, as inklecate writes them.
"use strict";
const fs = require("fs");
const path = require("path");
const { Compiler, CompilerOptions } = require("inkjs/compiler/Compiler");
const { PosixFileHandler } = require("inkjs/compiler/FileHandler/PosixFileHandler");

const args = process.argv.slice(2);
if (args.length === 0 || args.length % 2 !== 0) {
  process.stderr.write("usage: compile.js in.ink out.json [...]\n");
  process.exit(2);
}
let failed = false;
for (let i = 0; i < args.length; i += 2) {
  const input = args[i], output = args[i + 1];
  const errors = [];
  try {
    const source = fs.readFileSync(input, "utf-8").replace(/^\uFEFF/, "");
    const options = new CompilerOptions(input, [], false,
      (message, type) => { if (type === 2) errors.push(message); },
      new PosixFileHandler(path.dirname(input)));
    const story = new Compiler(source, options).Compile();
    if (!story || errors.length) throw new Error(errors.join("\n") || "compilation failed");
    fs.mkdirSync(path.dirname(output), { recursive: true });
    fs.writeFileSync(output, "\uFEFF" + story.ToJson());
  } catch (e) {
    failed = true;
    process.stderr.write(`${input}: ${errors.length ? errors.join("\n") : e.message}\n`);
  }
}
process.exit(failed ? 1 : 0);
