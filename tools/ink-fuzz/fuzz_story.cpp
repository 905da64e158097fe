// Fuzz target: any bytes as a compiled story. Loading must fail cleanly or succeed;
// a loaded story is played for a bounded number of lines and choices, with a step
// limit so that looping content ends in an error rather than a hang.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ink/ink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InkStory story;
  story.SetStepLimitPerContinue(20'000);
  std::string error;
  if (!story.LoadJson(std::string_view(reinterpret_cast<const char*>(data), size), &error)) return 0;
  story.SetRandomSeed(1);
  for (int turn = 0; turn < 16; ++turn) {
    for (int line = 0; line < 32 && story.CanContinue(); ++line) {
      story.Continue();
      (void)story.CurrentTags();
      (void)story.CurrentPathString();
    }
    const auto& choices = story.CurrentChoices();
    if (choices.empty()) break;
    story.ChooseChoiceIndex(turn % static_cast<int>(choices.size()));
  }
  (void)story.GetVariable("x");
  (void)story.GlobalTags();
  story.ResetState();
  return 0;
}
