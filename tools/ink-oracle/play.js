#!/usr/bin/env node
// Plays a compiled ink story with the inkjs runtime in ink-play's transcript format:
//   node play.js story.json [--seed N] < choices
// Used by the oracle test (identical transcripts required) and the benchmark.
"use strict";
const fs = require("fs");
const { Story } = require("inkjs");

const args = process.argv.slice(2);
let file = null, seed = null;
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--seed") seed = parseInt(args[++i], 10);
  else file = args[i];
}
if (!file) { process.stderr.write("usage: play.js story.json [--seed N] < choices\n"); process.exit(2); }
const json = fs.readFileSync(file, "utf-8").replace(/^\uFEFF/, "");
const input = fs.readFileSync(0, "utf-8").split("\n");
let inputPos = 0;

const story = new Story(json);
story.allowExternalFunctionFallbacks = true;
if (seed !== null) { story.state.storySeed = seed; story.state.previousRandom = 0; }
const out = [];
function divert(line) {
  const path = line.slice(2).trim();
  try { story.ChoosePathString(path); return true; }
  catch (e) { out.push(e.message + "\n"); return false; }
}
story.onError = (message, type) => { if (type === 2) out.push(message + "\n"); else process.stderr.write(message + "\n"); };

for (;;) {
  while (story.canContinue) {
    out.push(story.Continue());
    const tags = story.currentTags;
    if (tags && tags.length) out.push("# tags: " + tags.join(", ") + "\n");
  }
  const choices = story.currentChoices;
  if (choices.length === 0) {
    // Past the end, an input line "-> path" carries on at that knot or stitch.
    if (inputPos < input.length && input[inputPos].startsWith("->")) {
      if (!divert(input[inputPos++])) break;
      continue;
    }
    break;
  }
  out.push("\n");
  choices.forEach((c, i) => out.push(`${i + 1}: ${c.text}\n`));
  out.push("?> ");
  let chosen = false;
  while (inputPos < input.length) {
    const line = input[inputPos++];
    if (line.startsWith("->")) { if (divert(line)) { chosen = true; break; } out.push("?> "); continue; }
    const n = parseInt(line, 10);
    if (!isNaN(n) && n >= 1 && n <= choices.length) { story.ChooseChoiceIndex(n - 1); chosen = true; break; }
    if (inputPos >= input.length && line === "") break;
    out.push("Choice out of range\n?> ");
  }
  if (!chosen) break;
}
process.stdout.write(out.join(""));
