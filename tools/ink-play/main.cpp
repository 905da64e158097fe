// ink-play story.json [--seed N] < choices
//
// Plays a compiled ink story the way the command-line player prints it: every line as it
// comes, "# tags: a, b" after a tagged line, and at a choice point a blank line, the
// numbered choices and the prompt "?> ". Choice numbers (1-based) are read one per line
// from standard input; a line "-> path" moves the story to that knot or stitch (also
// after the end). The run ends at the end of the story or of the input.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/ink/ink.h"

namespace {

// The story file's text: mapped when it is a regular file (no copy; the pages are let go
// with the mapping), else read whole.
class StoryText {
 public:
  bool Open(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      size_ = static_cast<size_t>(st.st_size);
      void* map = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        map_ = map;
        close(fd);
        return true;
      }
    }
    close(fd);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    read_ = all.str();
    return true;
  }
  std::string_view View() const {
    return map_ ? std::string_view(static_cast<const char*>(map_), size_) : std::string_view(read_);
  }
  void Release() {
    if (map_) munmap(map_, size_);
    map_ = nullptr;
    std::string().swap(read_);
  }
  ~StoryText() { Release(); }

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  std::string read_;
};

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
  // The text is let go once the story is built from it: the story keeps nothing of it.
  StoryText json;
  if (!json.Open(path)) {
    std::cerr << "ink-play: cannot read " << path << '\n';
    return 2;
  }

  InkStory story;
  std::string error;
  bool loaded = story.LoadJson(json.View(), &error);
  json.Release();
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
