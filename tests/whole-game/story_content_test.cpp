// The demo game's stories against the scenes and identities that play them: one broken
// copy of the shipped content per rule, each checked by `pondwander --check-content`,
// which must fail with the error naming file, object and field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Replaces the one occurrence of `from` in a file of the copy (the test's premise).
void ReplaceOnce(const std::string& file, const std::string& from, const std::string& to) {
  std::string text = Slurp(file);
  size_t at = text.find(from);
  // A failed assertion returns from this helper before the write, so the copy stays unbroken and
  // the test is already marked as failed.
  ASSERT_NE(at, std::string::npos) << file << " no longer holds " << from;
  ASSERT_EQ(text.find(from, at + 1), std::string::npos) << file << " holds " << from << " twice";
  text.replace(at, from.size(), to);
  // The unnamed stream closes at the end of this statement, so the new text is on disk before the
  // checker reads it.
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

TEST(StoryContent, EachBrokenLinkBetweenStoriesScenesAndSpeakersIsAnError) {
  struct Case {
    const char* name;
    const char* file;  // in the copy of content/
    const char* from;
    const char* to;
    // Both the texts to look for and, by its size, the exact error total the checker must report.
    std::vector<std::string> errors;
  };
  // One edit can break two fields: 'meetmolly03' is missing itself and so is the
  // 'meetmolly03.2ndtime' derived from it, hence two errors. 'intro' gives one, for its missing
  // stitch only.
  const std::vector<Case> cases = {
      {"a speaker tag naming no identity", "stories/level02.json", R"("^Snail ","/#","#","^level02_snail_01")",
       R"("^Snial ","/#","#","^level02_snail_01")",
       {"assets/stories/level02.json: StoryWrapper: field 'Story': story 'stories/level02.json' knot "
        "'snail_murmur': speaker 'Snial' names no SpeakerVisuals asset"}},
      {"a talk zone's knot the level's story lacks", "scenes/level01.json", R"("_knot": "meetmolly02")",
       R"("_knot": "meetmolly03")",
       {"scenes/level01.json: object 'mollyTalk': StoryCollider: field '_knot': knot 'meetmolly03' is not in "
        "story 'stories/level01.json'",
        "scenes/level01.json: object 'mollyTalk': StoryCollider: field '_knotFinishedBehaviour': knot "
        "'meetmolly03.2ndtime' is not in story 'stories/level01.json'"}},
      {"a second visit to a knot without the stitch", "scenes/level01.json", R"("_knot": "meetmolly02")",
       R"("_knot": "intro")",
       {"scenes/level01.json: object 'mollyTalk': StoryCollider: field '_knotFinishedBehaviour': knot "
        "'intro.2ndtime' is not in story 'stories/level01.json'"}},
      {"a one-liner's knot the story lacks", "scenes/level01.json", R"("_knot": "bird_chirp")",
       R"("_knot": "bird_tweet")",
       {"scenes/level01.json: object 'reedsLine': OneLiner: field '_knot': knot 'bird_tweet' is not in "
        "story 'stories/level01.json'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case keeps an earlier case's damage out of the error count.
    TempFolder dir;
    fs::copy("content", dir / "content", fs::copy_options::recursive);
    std::string file = dir / std::string("content/").append(c.file);
    ReplaceOnce(file, c.from, c.to);
    CommandRun run = RunCommand(Exe() + " --check-content --content " + (dir / "content"));
    EXPECT_EQ(run.status, 1);
    // Joined so that the checks hold whichever stream a message goes to.
    std::string all = run.out + run.err;
    // The leading space stops a longer number from matching: " 1 errors" is not found in "11
    // errors". The plural is matched even for a single error.
    EXPECT_NE(all.find(std::string(" ").append(std::to_string(c.errors.size())).append(" errors")), std::string::npos)
        << all;
    // A substring search leaves the order of the errors free, while the "E: " in front ties each
    // text to the start of an error message.
    for (const std::string& e : c.errors) EXPECT_NE(all.find(std::string("E: ").append(e)), std::string::npos) << e << "\n" << all;
  }
}
