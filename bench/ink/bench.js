#!/usr/bin/env node
// inkjs side of the ink benchmark, driven by ink_bench over stdin/stdout: one command per
// line, one answer line each.
//   load        loads the story once             -> "<ms>"
//   play SEED   plays it to the end once          -> "<lines per second> <lines>"
//               (choice = turn % count, as on the C++ side)
//   quit
"use strict";
const fs = require("fs");
const path = require("path");
const readline = require("readline");
const { Story } = require(path.join(process.argv[2], "node_modules", "inkjs"));
const json = fs.readFileSync(process.argv[3], "utf-8").replace(/^\uFEFF/, "");
const now = () => Number(process.hrtime.bigint()) / 1e9;

let story = null;
function load() {
  const t = now();
  story = new Story(json);
  return [(now() - t) * 1000];
}
function play(seed) {
  const t = now();
  let lines = 0;
  story.ResetState();
  story.state.storySeed = seed;
  story.state.previousRandom = 0;
  let turn = 0;
  for (;;) {
    while (story.canContinue) { story.Continue(); lines++; }
    const n = story.currentChoices.length;
    if (n === 0) break;
    story.ChooseChoiceIndex(turn++ % n);
  }
  return [lines / (now() - t), lines];
}

const rl = readline.createInterface({ input: process.stdin });
rl.on("line", (line) => {
  const [cmd, arg] = line.trim().split(/\s+/);
  if (cmd === "load") process.stdout.write(load().join(" ") + "\n");
  else if (cmd === "play") process.stdout.write(play(parseInt(arg || "1", 10)).join(" ") + "\n");
  else if (cmd === "quit") { process.stdout.write("\n"); rl.close(); }
  else process.stdout.write("\n");
});
