// ink_bench [--loads N] [--plays N] [--knots N] [--ours-only]
//
// Generates a large story (deterministic, over 1 MB compiled), compiles it with the
// pinned inkjs compiler, then loads and plays it to the end with our runtime and with
// inkjs on node, and prints lines per second and load time of both with the ratios.
// Our loader builds knots and other named containers on first entry, so part of the
// building shows in the first playthrough, which is reported apart. Every load and
// playthrough is timed alone; medians and bests are reported for both runtimes.
// Targets: at least 20 times inkjs's lines per second, at most a tenth of its load time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ink/ink.h"

namespace fs = std::filesystem;

namespace {

// A long journey: chapters of knots, each with stitches, lines mixing text, variables,
// conditionals, sequences, function calls, glue and tags, and a choice to the next one.
std::string GenerateStory(int knots) {
  std::ostringstream o;
  o << "VAR gold = 0\nVAR mood = 0\nVAR visited = 0\nLIST items = rope, lamp, key, map, coin\nVAR bag = ()\n";
  o << "-> k0\n\n";
  o << "=== function bonus(x) ===\n~ return x * 2 + 1\n\n";
  o << "=== function mood_word() ===\n{ mood > 5:\n  ~ return \"cheerful\"\n}\n{ mood < -5:\n  ~ return \"gloomy\"\n}\n~ return \"calm\"\n\n";
  for (int k = 0; k < knots; ++k) {
    o << "=== k" << k << " ===\n";
    o << "~ visited++\n";
    o << "# chapter_" << k << "\n";
    o << "You arrive at place " << k << ", feeling {mood_word()}. #speaker_a #line_" << k << "_0\n";
    o << "The path {&winds|bends|climbs|falls} ahead and the wind {~hums|sings|sighs}. #speaker_b #line_" << k << "_1\n";
    o << "You count {gold} gold coins; with the bonus that makes {bonus(gold)}. #speaker_a #line_" << k << "_2\n";
    o << "{ gold > " << (k % 7) * 3 << ": You feel rich. | You feel poor. } #speaker_a #line_" << k << "_3\n";
    o << "Step <>\n";
    o << "after step. #speaker_b #line_" << k << "_4 #pause\n";
    o << "{ visited % 3 == 0: A bird follows you. }{ visited % 3 == 1: A frog croaks. }{ visited % 3 == 2: All is quiet. }\n";
    o << "{bag ? rope: You still carry the rope.|You carry no rope.} #speaker_a #line_" << k << "_5\n";
    o << "-> k" << k << ".s1\n";
    o << "= s1\n";
    o << "The stitch of place " << k << " has seen {visited} visits in all. #speaker_b #line_" << k << "_6\n";
    o << "~ temp here = " << k << "\n";
    o << "Here is {here}, and {here % 2 == 0: even|odd}. #speaker_a #line_" << k << "_7, event\n";
    int next = k + 1;
    if (next < knots) {
      o << "* [Take the left road " << k << "]\n  ~ gold += 2\n  ~ mood++\n  Left it is. #speaker_a #line_" << k << "_8\n  -> k" << next << "\n";
      o << "* [Take the right road " << k << "]\n  ~ gold -= 1\n  ~ mood--\n  ~ bag += LIST_RANDOM(LIST_ALL(items))\n  Right it is. #speaker_a #line_" << k << "_9\n  -> k" << next << "\n";
      o << "* {gold > 10} [Pay the ferry " << k << "]\n  ~ gold -= 5\n  The ferry takes you. #speaker_b #line_" << k << "_10\n  -> k" << next << "\n";
    } else {
      o << "The journey ends. #speaker_a #line_end\n-> END\n";
    }
    o << "\n";
  }
  return o.str();
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The highest figure, or the lowest when lower is better (times).
double Best(const std::vector<double>& v, bool lowest = false) {
  if (v.empty()) return 0;
  return lowest ? *std::min_element(v.begin(), v.end()) : *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv) {
  int loads = 20, plays = 20, knots = 300;
  bool oursOnly = false;  // --ours-only: skip inkjs (profiling)
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ours-only") {
      oursOnly = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (a == "--loads") loads = std::atoi(argv[i + 1]);
    else if (a == "--plays") plays = std::atoi(argv[i + 1]);
    else if (a == "--knots") knots = std::atoi(argv[i + 1]);
    ++i;
  }
  fs::path dir = fs::path(PW_BUILD_DIR) / "bench-ink";
  fs::create_directories(dir);
  fs::path ink = dir / "journey.ink", json = dir / "journey.json";
  std::string source = GenerateStory(knots);
  if (!fs::exists(json) || ReadFile(ink) != source) {
    std::ofstream(ink, std::ios::binary) << source;
    std::string cmd = "node '" + std::string(PW_SOURCE_DIR) + "/tools/ink-oracle/compile.js' '" + ink.string() +
                      "' '" + json.string() + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::cerr << "ink_bench: compiling the story failed (is inkjs installed? run scripts/install-deps)\n";
      return 1;
    }
  }
  std::string text = ReadFile(json);
  std::printf("story: %d knots, %.2f MB compiled\n", knots, text.size() / 1e6);

  // Our runtime. Each load and each playthrough is timed on its own; the figures are
  // the median and the best of them, on both sides, so that a moment of load on the
  // machine does not decide the comparison.
  // Load time is the building of each story; freeing the previous one is left out.
  InkStory story;
  std::vector<double> oursLoads;
  for (int i = 0; i < loads; ++i) {
    InkStory fresh;
    std::string error;
    auto t0 = std::chrono::steady_clock::now();
    bool ok = fresh.LoadJson(text, &error);
    oursLoads.push_back(Seconds(t0, std::chrono::steady_clock::now()) * 1000.0);
    if (!ok) {
      std::cerr << "ink_bench: " << error << '\n';
      return 1;
    }
    story = std::move(fresh);
  }
  // Playthrough -1 is the first one (it also builds every knot on first entry); it is
  // reported apart, the others run warmed up (the JIT on the inkjs side).
  std::vector<double> oursLps;
  double oursColdLps = 0;
  long linesPerPlay = 0;
  for (int p = -1; p < plays; ++p) {
    auto t0 = std::chrono::steady_clock::now();
    long lines = 0;
    story.ResetState();
    story.SetRandomSeed(p + 2);  // every run plays the same playthroughs
    int turn = 0;
    for (;;) {
      while (story.CanContinue()) {
        story.Continue();
        ++lines;
      }
      if (story.HasError()) {
        std::cerr << "ink_bench: " << story.CurrentErrors()[0] << '\n';
        return 1;
      }
      int n = static_cast<int>(story.CurrentChoices().size());
      if (n == 0) break;
      story.ChooseChoiceIndex(turn++ % n);
    }
    double lps = lines / Seconds(t0, std::chrono::steady_clock::now());
    if (p < 0) oursColdLps = lps;
    else oursLps.push_back(lps);
    linesPerPlay = lines;
  }

  if (oursOnly) {
    std::printf("ours : load %8.2f ms (median)   %10.0f lines/s (median), %10.0f (best)\n", Median(oursLoads),
                Median(oursLps), Best(oursLps));
    return 0;
  }
  // inkjs on node, same story, same policy.
  int jsPlays = std::max(5, plays / 2), jsLoadCount = std::max(3, loads / 2);
  std::string cmd = "node '" + std::string(PW_SOURCE_DIR) + "/bench/ink/bench.js' '" + std::string(PW_SOURCE_DIR) +
                    "/tools/ink-oracle' '" + json.string() + "' " + std::to_string(jsLoadCount) + " " +
                    std::to_string(jsPlays);
  FILE* pipe = popen(cmd.c_str(), "r");
  char buf[4096] = {0};
  std::string out;
  while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
  if (pipe) pclose(pipe);
  // One line per figure: "<name> <value> <value> ...".
  std::vector<double> jsLoads, jsLps, jsCold;
  long jsLinesPerPlay = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    std::vector<double>* into = name == "loadMs" ? &jsLoads : name == "lps" ? &jsLps : name == "cold" ? &jsCold : nullptr;
    if (name == "linesPerPlay") fields >> jsLinesPerPlay;
    for (double v; into && fields >> v;) into->push_back(v);
  }
  if (jsLoads.empty() || jsLps.empty() || jsCold.size() != 2) {
    std::cerr << "ink_bench: unexpected inkjs output: " << out << '\n';
    return 1;
  }
  std::printf("lines per playthrough: ours %ld, inkjs %ld\n", linesPerPlay, jsLinesPerPlay);
  std::printf("                    load (median, best)        lines/s (median, best)\n");
  std::printf("ours              : %8.2f ms %8.2f ms    %10.0f %10.0f\n", Median(oursLoads), Best(oursLoads, true),
              Median(oursLps), Best(oursLps));
  std::printf("inkjs, warmed up  : %8.2f ms %8.2f ms    %10.0f %10.0f\n", Median(jsLoads), Best(jsLoads, true),
              Median(jsLps), Best(jsLps));
  std::printf("ours, first run   : %8.2f ms                %10.0f\n", oursLoads.front(), oursColdLps);
  std::printf("inkjs, first run  : %8.2f ms                %10.0f\n", jsCold[0], jsCold[1]);
  std::printf("ratio (median)    : load %.1fx faster (target >= 10), lines/s %.1fx (target >= 20)\n",
              Median(jsLoads) / Median(oursLoads), Median(oursLps) / Median(jsLps));
  std::printf("ratio (best)      : load %.1fx faster, lines/s %.1fx\n", Best(jsLoads, true) / Best(oursLoads, true),
              Best(oursLps) / Best(jsLps));
  std::printf("ratio (first run) : load %.1fx faster, lines/s %.1fx\n", jsCold[0] / oursLoads.front(),
              oursColdLps / jsCold[1]);
  return 0;
}
