// ink_bench [--runs N] [--big-knots N] [--loads TURNS] [--plays TURNS] [--knots N] [--ours-only]
//
// Headline: a story's first play, as a game plays a level's story once per level start.
// A generated story of 2,000 knots (over 3 MB compiled; the same story every time) is
// played to its end from the command line by ink-play and by inkjs's player
// (tools/ink-oracle/play.js), each run a fresh process, the two taking turns; the figures
// are the whole process's wall time and peak resident set, medians over the runs.
// Targets: ink-play at least 20 times faster than inkjs, and at most 20 MB.
// Then the same first play inside this process (a fresh story: load and one playthrough,
// nothing reused) beside inkjs's first load and playthrough in its process.
//
// Apart, the warmed figures: a second generated story (about 1 MB) loaded and played over
// and over by both runtimes in one run. The machine's speed drifts from second to second,
// so the two take turns: node stays up beside us and each turn times a batch of loads and
// playthroughs on both sides, long enough (about a fifth of a second a side) for a process
// that was waiting to be back at full speed. Each turn gives a ratio of the two sides'
// medians; the figures are the medians over the turns. Targets: at least 20 times inkjs's
// lines per second, at most a tenth of its load time.
//
// The last line is the peak resident set of this process.

#include <fcntl.h>
#include <sys/resource.h>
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

// The first-play story: 2,000 knots in a chain, each adding to a purse through a
// function, printing it, testing it, with a stopping sequence, a cycle, a list test, tags
// and three choices (one never shown). No randomness: every run plays the same lines.
// The input chooses the first choice at every knot.
std::string GenerateChainStory(int knots) {
  std::ostringstream o;
  o << "VAR gold = 0\nVAR seen = 0\nLIST moods = calm, (curious), bold\n-> k0\n";
  o << "=== function bonus(x) ===\n~ return x % 7 + 1\n";
  char key[16];
  for (int i = 0; i < knots; ++i) {
    std::string next = "finale";
    if (i + 1 < knots) next = std::string("k").append(std::to_string(i + 1));
    std::snprintf(key, sizeof key, "%05d", i);
    o << "=== k" << i << " ===\n";
    o << "~ gold = gold + bonus(" << i << ")\n";
    o << "~ seen = seen + 1\n";
    o << "Line one of knot " << i << ", gold is {gold}. #speaker:npc" << i % 9 << " #key_" << key << "a\n";
    o << "{gold % 2 == 0: An even purse.|An odd purse.} #key_" << key << "b\n";
    o << "{stopping: First sight of " << i << ".|Again " << i << ".} {cycle: Sunny|Rainy|Windy} weather. #key_"
      << key << "c\n";
    o << "{moods == bold: Bold.|Not bold yet.}\n";
    o << "~ moods = " << (i % 5 == 0 ? "bold" : "calm") << "\n";
    o << "* [Go on " << i << "] -> " << next << "\n";
    o << "* {gold < 0} [Never] -> END\n";
    o << "+ [Also go] -> " << next << "\n";
  }
  o << "=== finale ===\nThe end after {seen} knots with {gold} gold. #finale\n-> END\n";
  return o.str();
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string text(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// Writes `source` to `ink` and compiles it with the pinned inkjs compiler, unless `json`
// was compiled from that source already.
bool EnsureCompiled(const fs::path& ink, const fs::path& json, const std::string& source) {
  if (fs::exists(json) && ReadFile(ink) == source) return true;
  std::ofstream(ink, std::ios::binary) << source;
  std::string cmd = "node '";
  cmd += PW_SOURCE_DIR;
  cmd += "/tools/ink-oracle/compile.js' '";
  cmd += ink.string();
  cmd += "' '";
  cmd += json.string();
  cmd += "'";
  if (std::system(cmd.c_str()) == 0) return true;
  std::cerr << "ink_bench: compiling " << ink << " failed (is inkjs installed? run scripts/install-deps)\n";
  return false;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " " + five;
}

double PeakRssMb(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return ru.ru_maxrss / 1024.0;
}

// One run of a command-line player as a fresh process: stdin from `input`, stdout to
// `output`. The wall time counts from the fork to the reaping; the peak resident set and
// the CPU time are the child's own.
struct ProcessRun {
  bool ok = false;
  double wallMs = 0, cpuMs = 0, peakMb = 0;
};
ProcessRun RunProcess(const std::vector<std::string>& argv, const std::string& input, const std::string& output) {
  ProcessRun r;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    close(in);
    close(out);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return r;
  r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  r.cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
  r.peakMb = ru.ru_maxrss / 1024.0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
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
  int runs = 7, bigKnots = 2000;       // turns of the first play, knots of its story
  int loads = 5, plays = 20, knots = 300;  // turns of the warmed loads and playthroughs
  bool oursOnly = false;  // --ours-only: skip inkjs (profiling)
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ours-only") {
      oursOnly = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--big-knots") bigKnots = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--loads") loads = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--plays") plays = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--knots") knots = std::atoi(argv[i + 1]);
    ++i;
  }
  fs::path dir = fs::path(PW_BUILD_DIR) / "bench-ink";
  fs::create_directories(dir);
  const std::string oracleDir = std::string(PW_SOURCE_DIR) + "/tools/ink-oracle";
  const std::string benchJs = std::string(PW_SOURCE_DIR) + "/bench/ink/bench.js";

  // --- first play ------------------------------------------------------------------
  fs::path chainInk = dir / "chain.ink", chainJson = dir / "chain.json", chainInput = dir / "chain.input";
  if (!EnsureCompiled(chainInk, chainJson, GenerateChainStory(bigKnots))) return 1;
  {
    std::string input;
    for (int k = 0; k < bigKnots; ++k) input += "1\n";
    std::ofstream(chainInput, std::ios::binary) << input;
  }

  std::printf("first-play story: %d knots, %.2f MB compiled\n", bigKnots,
              static_cast<double>(fs::file_size(chainJson)) / 1e6);

  // Whole processes from the command line first, taking turns (which side starts
  // alternates), while this process is small: a child is forked from it.
  const std::string inkPlay = std::string(PW_BUILD_DIR) + "/tools/ink-play/ink-play";
  const std::vector<std::string> inkPlayCommand = {inkPlay, chainJson.string()};
  const std::vector<std::string> inkjsCommand = {"node", oracleDir + "/play.js", chainJson.string()};
  {
    // An untimed pair first: the files are in the page cache, and the transcripts agree.
    fs::path oursOut = dir / "chain.ink-play.txt", theirsOut = dir / "chain.inkjs.txt";
    if (!RunProcess(inkPlayCommand, chainInput, oursOut).ok) {
      std::cerr << "ink_bench: ink-play failed on the first-play story (is it built?)\n";
      return 1;
    }
    if (!oursOnly) {
      if (!RunProcess(inkjsCommand, chainInput, theirsOut).ok) {
        std::cerr << "ink_bench: inkjs's player failed on the first-play story\n";
        return 1;
      }
      if (ReadFile(oursOut) != ReadFile(theirsOut)) std::printf("WARNING: the two transcripts differ\n");
    }
  }
  const std::string loadBefore = LoadAverage();
  std::vector<double> oursWall, oursCpu, oursPeak, theirsWall, theirsCpu, theirsPeak, ratio;
  for (int turn = 0; turn < runs; ++turn) {
    ProcessRun a, b;
    if (oursOnly || turn % 2 == 0) {
      a = RunProcess(inkPlayCommand, chainInput, "/dev/null");
      if (!oursOnly) b = RunProcess(inkjsCommand, chainInput, "/dev/null");
    } else {
      b = RunProcess(inkjsCommand, chainInput, "/dev/null");
      a = RunProcess(inkPlayCommand, chainInput, "/dev/null");
    }
    if (!a.ok || (!oursOnly && !b.ok)) {
      std::cerr << "ink_bench: a player failed\n";
      return 1;
    }
    oursWall.push_back(a.wallMs);
    oursCpu.push_back(a.cpuMs);
    oursPeak.push_back(a.peakMb);
    if (oursOnly) continue;
    theirsWall.push_back(b.wallMs);
    theirsCpu.push_back(b.cpuMs);
    theirsPeak.push_back(b.peakMb);
    ratio.push_back(b.wallMs / a.wallMs);
  }
  auto range = [](const std::vector<double>& v) {
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f to %.1f", *lo, *hi);
    return std::string(buf);
  };
  std::printf("first play, whole process from the command line (%d runs a side, taking turns; load average %s, then %s):\n",
              runs, loadBefore.c_str(), LoadAverage().c_str());
  std::printf("  ink-play      : %8.1f ms wall (%s)   %8.1f ms CPU   peak %6.1f MB (%s)\n", Median(oursWall),
              range(oursWall).c_str(), Median(oursCpu), Median(oursPeak), range(oursPeak).c_str());
  if (!oursOnly) {
    std::printf("  inkjs on node : %8.1f ms wall (%s)   %8.1f ms CPU   peak %6.1f MB (%s)\n", Median(theirsWall),
                range(theirsWall).c_str(), Median(theirsCpu), Median(theirsPeak), range(theirsPeak).c_str());
    std::printf("  ratio         : %.1fx faster (median of the turns' ratios; turns %s; target >= 20), "
                "ink-play's peak %.1f MB (target <= 20)\n",
                Median(ratio), range(ratio).c_str(), Median(oursPeak));
  }

  // Then in this process, where no story has been loaded yet: a fresh story loaded and
  // played once (the choice policy of the warmed playthroughs).
  {
    std::string text = ReadFile(chainJson);
    auto t0 = std::chrono::steady_clock::now();
    InkStory fresh;
    std::string error;
    if (!fresh.LoadJson(text, &error)) {
      std::cerr << "ink_bench: " << error << '\n';
      return 1;
    }
    auto t1 = std::chrono::steady_clock::now();
    long lines = 0;
    if (PlayThrough(fresh, 1, &lines) < 0) return 1;
    auto t2 = std::chrono::steady_clock::now();
    std::printf("first play in this process (fresh story, load and one playthrough of %ld lines):\n", lines);
    std::printf("  ours : load %7.2f ms   play %7.2f ms   together %7.2f ms   peak of the process so far %.1f MB\n",
                Seconds(t0, t1) * 1e3, Seconds(t1, t2) * 1e3, Seconds(t0, t2) * 1e3, PeakRssMb(RUSAGE_SELF));
  }
  if (!oursOnly) {
    InkjsPeer fresh;
    if (!fresh.Start(oracleDir, benchJs, chainJson.string())) {
      std::cerr << "ink_bench: cannot start node\n";
      return 1;
    }
    std::vector<double> load = fresh.Ask("load"), play = fresh.Ask("play 1");
    if (load.size() != 1 || play.size() != 2) {
      std::cerr << "ink_bench: inkjs's first load or playthrough failed\n";
      return 1;
    }
    double playMs = play[1] / play[0] * 1e3;
    std::printf("  inkjs: load %7.2f ms   play %7.2f ms   together %7.2f ms\n", load[0], playMs, load[0] + playMs);
    fresh.Ask("quit");
  }

  // --- warmed ----------------------------------------------------------------------
  fs::path ink = dir / "journey.ink", json = dir / "journey.json";
  if (!EnsureCompiled(ink, json, GenerateStory(knots))) return 1;
  std::string text = ReadFile(json);
  std::printf("warmed, story: %d knots, %.2f MB compiled\n", knots, text.size() / 1e6);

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
    std::printf("  ours : load %8.2f ms (median)   %10.0f lines/s (median)\n", Median(loadMs), Median(lps));
    std::printf("peak resident set of this process: %.1f MB\n", PeakRssMb(RUSAGE_SELF));
    return 0;
  }

  InkjsPeer js;
  if (!js.Start(oracleDir, benchJs, json.string())) {
    std::cerr << "ink_bench: cannot start node\n";
    return 1;
  }
  // The first loads and playthroughs warm both sides up; they are not counted.
  long jsLinesPerPlay = 0;
  if (LoadOnce(text, &story) < 0 || PlayThrough(story, 1, &linesPerPlay) < 0 || js.Ask("load").size() != 1 ||
      js.Ask("play 1").size() != 2) {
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
  std::printf("  ours             : load %8.2f ms   %10.0f lines/s\n", Median(oursLoad), Median(oursLps));
  std::printf("  inkjs, warmed up : load %8.2f ms   %10.0f lines/s\n", Median(jsLoad), Median(jsLps));
  std::printf("  ratio over turns : load %.1fx faster (target >= 10), lines/s %.1fx (target >= 20; turns %.1fx to %.1fx)\n",
              Median(loadRatio), Median(lpsRatio), *minLps, *maxLps);
  std::printf("peak resident set of this process: %.1f MB\n", PeakRssMb(RUSAGE_SELF));
  return 0;
}
