#!/usr/bin/env node
// inkjs side of the ink benchmark: loads the story `loads` times and plays it to the
// end `plays` times with the same choice policy as the C++ side (choice = turn % count),
// then prints one JSON line with the figures.
"use strict";
const fs = require("fs");
const path = require("path");
const { Story } = require(path.join(process.argv[2], "node_modules", "inkjs"));
const json = fs.readFileSync(process.argv[3], "utf-8").replace(/^\uFEFF/, "");
const loads = parseInt(process.argv[4], 10), plays = parseInt(process.argv[5], 10);

let story = null;
const c0 = process.hrtime.bigint();
story = new Story(json);  // the first load, before the JIT has seen the loader
const coldLoadMs = Number(process.hrtime.bigint() - c0) / 1e6;
const t0 = process.hrtime.bigint();
for (let i = 0; i < loads; i++) story = new Story(json);
const loadMs = Number(process.hrtime.bigint() - t0) / 1e6 / loads;

let lines = 0, chars = 0;
let t1 = process.hrtime.bigint(), coldLps = 0;
// Playthrough -1 is the cold one (reported apart); the others run warmed up.
for (let p = -1; p < plays; p++) {
  if (p === 0) {
    coldLps = lines / (Number(process.hrtime.bigint() - t1) / 1e9);
    t1 = process.hrtime.bigint(); lines = 0; chars = 0;
  }
  story.ResetState();
  let turn = 0;
  for (;;) {
    while (story.canContinue) { chars += story.Continue().length; lines++; }
    const n = story.currentChoices.length;
    if (n === 0) break;
    story.ChooseChoiceIndex(turn++ % n);
  }
}
const playS = Number(process.hrtime.bigint() - t1) / 1e9;
process.stdout.write(JSON.stringify({ loadMs, lines, chars, playS, coldLoadMs, coldLps }) + "\n");
