// ink_bench [--loads TURNS] [--plays TURNS] [--knots N] [--ours-only]
//
// Generates a large story (deterministic, over 1 MB compiled), compiles it with the
// pinned inkjs compiler, then loads and plays it to the end with our runtime and with
// inkjs on node, and prints lines per second and load time of both with the ratios.
//
// The machine's speed drifts from second to second, so the two runtimes take turns: node
// stays up beside us and each turn times a batch of loads and playthroughs on both sides.
// A batch lasts long enough (about a fifth of a second a side) for a process that was
// waiting to be back at full speed. Each turn gives a ratio of the two sides' medians; the
// figures are the medians over the turns. Our loader builds knots and other named
// containers on first entry, so part of that building shows in the first playthrough,
// which is reported apart, like inkjs's first load and playthrough (before its JIT).
// Targets: at least 20 times inkjs's lines per second, at most a tenth of its load time.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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

// inkjs on node, driven line by line over pipes (bench.js: one command, one answer).
class InkjsPeer {
 public:
  bool Start(const std::string& oracleDir, const std::string& script, const std::string& json) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      execlp("node", "node", script.c_str(), oracleDir.c_str(), json.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = fdopen(toChild[1], "w");
    out_ = fdopen(fromChild[0], "r");
    return in_ && out_;
  }
  // Sends one command and returns the numbers of its answer line (empty on failure).
  std::vector<double> Ask(const std::string& command) {
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
    char buf[4096];
    if (!std::fgets(buf, sizeof buf, out_)) return {};
    std::istringstream fields(buf);
    std::vector<double> numbers;
    for (double v; fields >> v;) numbers.push_back(v);
    return numbers;
  }
  ~InkjsPeer() {
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

// One playthrough with the choice policy both sides use (choice = turn % count); returns
// lines per second, or a negative number on a runtime error.
double PlayThrough(InkStory& story, int seed, long* linesOut) {
  auto t0 = std::chrono::steady_clock::now();
  long lines = 0;
  story.ResetState();
  story.SetRandomSeed(seed);  // every run plays the same playthroughs
  int turn = 0;
  for (;;) {
    while (story.CanContinue()) {
      story.Continue();
      ++lines;
    }
    if (story.HasError()) {
      std::cerr << "ink_bench: " << story.CurrentErrors()[0] << '\n';
      return -1;
    }
    int n = static_cast<int>(story.CurrentChoices().size());
    if (n == 0) break;
    story.ChooseChoiceIndex(turn++ % n);
  }
  *linesOut = lines;
  return lines / Seconds(t0, std::chrono::steady_clock::now());
}

// Load time of our runtime in ms (freeing the previous story is left out).
double LoadOnce(const std::string& text, InkStory* into) {
  InkStory fresh;
  std::string error;
  auto t0 = std::chrono::steady_clock::now();
  bool ok = fresh.LoadJson(text, &error);
  double ms = Seconds(t0, std::chrono::steady_clock::now()) * 1000.0;
  if (!ok) {
    std::cerr << "ink_bench: " << error << '\n';
    return -1;
  }
  *into = std::move(fresh);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int loads = 5, plays = 20, knots = 300;  // turns of loads and of playthroughs
  bool oursOnly = false;  // --ours-only: skip inkjs (profiling)
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ours-only") {
      oursOnly = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (a == "--loads") loads = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--plays") plays = std::max(1, std::atoi(argv[i + 1]));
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

  InkStory story;
  long linesPerPlay = 0;
  if (oursOnly) {
    std::vector<double> loadMs, lps;
    for (int i = 0; i < loads; ++i) loadMs.push_back(LoadOnce(text, &story));
    for (int p = -1; p < plays; ++p) {
      double r = PlayThrough(story, p + 2, &linesPerPlay);
      if (r < 0) return 1;
      if (p >= 0) lps.push_back(r);
    }
    std::printf("ours : load %8.2f ms (median)   %10.0f lines/s (median)\n", Median(loadMs), Median(lps));
    return 0;
  }

  InkjsPeer js;
  if (!js.Start(std::string(PW_SOURCE_DIR) + "/tools/ink-oracle", std::string(PW_SOURCE_DIR) + "/bench/ink/bench.js",
                json.string())) {
    std::cerr << "ink_bench: cannot start node\n";
    return 1;
  }
  // First loads and playthroughs, each side cold.
  double oursColdLoad = LoadOnce(text, &story);
  std::vector<double> jsCold = js.Ask("load");
  long jsLinesPerPlay = 0;
  double oursColdLps = PlayThrough(story, 1, &linesPerPlay);
  std::vector<double> jsColdPlay = js.Ask("play 1");
  if (oursColdLoad < 0 || oursColdLps < 0 || jsCold.size() != 1 || jsColdPlay.size() != 2) {
    std::cerr << "ink_bench: the first load or playthrough failed\n";
    return 1;
  }
  // inkjs warms up (its JIT) before the pairs are timed; ours is warm after the first run.
  for (int i = 0; i < 3; ++i) js.Ask("load");
  for (int i = 0; i < 3; ++i) js.Ask("play 1");

  // Per turn: ours `oursPerTurn` times, inkjs twice (it takes about as long).
  const int oursPerTurn = 30;
  std::vector<double> oursLoad, jsLoad, loadRatio, oursLps, jsLps, lpsRatio;
  for (int turn = 0; turn < loads; ++turn) {
    std::vector<double> ours, theirs;
    for (int i = 0; i < oursPerTurn; ++i) ours.push_back(LoadOnce(text, &story));
    for (int i = 0; i < 2; ++i) {
      std::vector<double> answer = js.Ask("load");
      if (answer.size() != 1) return 1;
      theirs.push_back(answer[0]);
    }
    if (*std::min_element(ours.begin(), ours.end()) < 0) return 1;
    oursLoad.push_back(Median(ours));
    jsLoad.push_back(Median(theirs));
    loadRatio.push_back(jsLoad.back() / oursLoad.back());
  }
  for (int turn = 0; turn < plays; ++turn) {
    std::vector<double> ours, theirs;
    for (int i = 0; i < oursPerTurn; ++i) {
      double r = PlayThrough(story, turn * oursPerTurn + i + 2, &linesPerPlay);
      if (r < 0) return 1;
      ours.push_back(r);
    }
    for (int i = 0; i < 2; ++i) {
      std::vector<double> answer = js.Ask("play " + std::to_string(turn * 2 + i + 2));
      if (answer.size() != 2) return 1;
      theirs.push_back(answer[0]);
      jsLinesPerPlay = static_cast<long>(answer[1]);
    }
    oursLps.push_back(Median(ours));
    jsLps.push_back(Median(theirs));
    lpsRatio.push_back(oursLps.back() / jsLps.back());
  }
  js.Ask("quit");
  auto [minLps, maxLps] = std::minmax_element(lpsRatio.begin(), lpsRatio.end());
  std::printf("lines per playthrough: ours %ld, inkjs %ld\n", linesPerPlay, jsLinesPerPlay);
  std::printf("%d turns of loads and %d of playthroughs (%d of ours, 2 of inkjs a turn), medians\n", loads, plays,
              oursPerTurn);
  std::printf("ours              : load %8.2f ms   %10.0f lines/s\n", Median(oursLoad), Median(oursLps));
  std::printf("inkjs, warmed up  : load %8.2f ms   %10.0f lines/s\n", Median(jsLoad), Median(jsLps));
  std::printf("ours, first run   : load %8.2f ms   %10.0f lines/s\n", oursColdLoad, oursColdLps);
  std::printf("inkjs, first run  : load %8.2f ms   %10.0f lines/s\n", jsCold[0], jsColdPlay[0]);
  std::printf("ratio over turns  : load %.1fx faster (target >= 10), lines/s %.1fx (target >= 20; turns %.1fx to %.1fx)\n",
              Median(loadRatio), Median(lpsRatio), *minLps, *maxLps);
  std::printf("ratio (first run) : load %.1fx faster, lines/s %.1fx\n", jsCold[0] / oursColdLoad,
              oursColdLps / jsColdPlay[0]);
  return 0;
}
