// ink-play story.json [--seed N] < choices
//
// Plays a compiled ink story the way the command-line player prints it: every line as it
// comes, "# tags: a, b" after a tagged line, and at a choice point a blank line, the
// numbered choices and the prompt "?> ". Choice numbers (1-based) are read one per line
// from standard input; a line "-> path" moves the story to that knot or stitch (also
// after the end). The run ends at the end of the story or of the input.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/ink/ink.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  out->resize(static_cast<size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(out->data(), size)) || size == 0;
}

void PrintTags(const std::vector<std::string>& tags) {
  if (tags.empty()) return;
  std::string line = "# tags: ";
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i) line += ", ";
    line += tags[i];
  }
  std::cout << line << '\n';
}

void PrintErrors(InkStory& story) {
  for (auto& w : story.CurrentWarnings()) std::cerr << w << '\n';
  for (auto& e : story.CurrentErrors()) std::cout << e << '\n';
  story.ResetErrors();
}

// "-> knot.stitch": moves the story there (call stack reset), as the player's own
// command does. Prints the error and returns false when the path does not exist.
bool Divert(InkStory& story, const std::string& line) {
  std::string path = line.substr(2);
  path.erase(0, path.find_first_not_of(" \t"));
  while (!path.empty() && (path.back() == ' ' || path.back() == '\r')) path.pop_back();
  std::string error;
  if (story.ChoosePathString(path, &error)) return true;
  std::cout << error << '\n';
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  bool seeded = false;
  int seed = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      seeded = true;
      seed = std::atoi(argv[++i]);
    } else if (a == "-h" || a == "--help") {
      std::cout << "usage: ink-play story.json [--seed N] < choices\n";
      return 0;
    } else {
      path = a;
    }
  }
  if (path.empty()) {
    std::cerr << "usage: ink-play story.json [--seed N] < choices\n";
    return 2;
  }
  // The file is read into one buffer of its size and let go once the story is built
  // from it: the story keeps nothing of the text.
  std::string json;
  if (!ReadWholeFile(path, &json)) {
    std::cerr << "ink-play: cannot read " << path << '\n';
    return 2;
  }

  InkStory story;
  std::string error;
  bool loaded = story.LoadJson(json, &error);
  std::string().swap(json);
  if (!loaded) {
    std::cerr << "ink-play: " << error << '\n';
    return 1;
  }
  if (seeded) story.SetRandomSeed(seed);

  std::ios::sync_with_stdio(false);
  int status = 0;
  for (;;) {
    while (story.CanContinue()) {
      std::cout << story.Continue();
      PrintTags(story.CurrentTags());
      if (story.HasError()) status = 1;
      PrintErrors(story);
    }
    const auto& choices = story.CurrentChoices();
    if (choices.empty()) {
      // Past the end, an input line "-> path" carries on at that knot or stitch.
      std::string line;
      if (!std::getline(std::cin, line) || line.rfind("->", 0) != 0) break;
      if (!Divert(story, line)) status = 1;
      continue;
    }
    std::cout << '\n';
    for (const auto& c : choices) std::cout << (c.index + 1) << ": " << c.text << '\n';
    std::cout << "?> " << std::flush;
    std::string line;
    bool chosen = false;
    while (std::getline(std::cin, line)) {
      if (line.rfind("->", 0) == 0) {
        if (Divert(story, line)) {
          chosen = true;
          break;
        }
        std::cout << "?> ";
        continue;
      }
      char* end = nullptr;
      long n = std::strtol(line.c_str(), &end, 10);
      std::string chooseError;
      if (end != line.c_str() && story.ChooseChoiceIndex(static_cast<int>(n) - 1, &chooseError)) {
        chosen = true;
        break;
      }
      std::cout << "Choice out of range\n?> ";
    }
    if (!chosen) break;
  }
  std::cout.flush();
  return status;
}
