#!/usr/bin/env node
// inkjs side of the ink benchmark: loads the story `loads` times and plays it to the
// end `plays` times with the same choice policy as the C++ side (choice = turn % count),
// timing each load and playthrough alone.
"use strict";
const fs = require("fs");
const path = require("path");
const { Story } = require(path.join(process.argv[2], "node_modules", "inkjs"));
const json = fs.readFileSync(process.argv[3], "utf-8").replace(/^\uFEFF/, "");
const loads = parseInt(process.argv[4], 10), plays = parseInt(process.argv[5], 10);

// Prints one line per figure: "loadMs <ms>...", "lps <lines/s>..." (one per warmed-up
// playthrough), "cold <first load ms> <first playthrough lines/s>", "linesPerPlay <n>".
const now = () => Number(process.hrtime.bigint()) / 1e9;
let t = now();
let story = new Story(json);  // the first load, before the JIT has seen the loader
const coldLoadMs = (now() - t) * 1000;
const loadMs = [];
for (let i = 0; i < loads; i++) {
  t = now();
  story = new Story(json);
  loadMs.push((now() - t) * 1000);
}

// Playthrough -1 is the cold one (reported apart); the others run warmed up.
const lps = [];
let coldLps = 0, linesPerPlay = 0;
for (let p = -1; p < plays; p++) {
  t = now();
  let lines = 0;
  story.ResetState();
  let turn = 0;
  for (;;) {
    while (story.canContinue) { story.Continue(); lines++; }
    const n = story.currentChoices.length;
    if (n === 0) break;
    story.ChooseChoiceIndex(turn++ % n);
  }
  const rate = lines / (now() - t);
  if (p < 0) coldLps = rate; else lps.push(rate);
  linesPerPlay = lines;
}
process.stdout.write(`loadMs ${loadMs.join(" ")}\nlps ${lps.join(" ")}\ncold ${coldLoadMs} ${coldLps}\nlinesPerPlay ${linesPerPlay}\n`);
