// Runs the headless executable on the real audio path (SDL's disk driver writes
// the raw float samples to a file) with a scene that schedules a clip at 0.5 s
// of the audio clock, and compares the file with the schedule.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "support/executable.h"

namespace {

std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

TEST(AudioDiskOutput, ScheduledClipLandsOnItsSampleInTheWrittenAudio) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("pondwander-audio-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string raw = dir + "/out.raw";
  const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw + " " + Exe() +
                              " --headless --audio-device --frames 5 --content tests/fixtures/audio_check" +
                              " --data-dir " + dir + "/data --log " + dir + "/run.log 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  // The mixer's own count of the frames it gave the output, from the run's log.
  std::ifstream log(dir + "/run.log");
  int64_t mixed = -1;
  for (std::string line; std::getline(log, line);)
    if (auto at = line.find("audio: "); at != std::string::npos && line.find(" frames mixed") != std::string::npos)
      mixed = std::atoll(line.c_str() + at + 7);
  ASSERT_GT(mixed, 0) << "no mixed-frame count in the log";

  AudioDecodeResult clip = DecodeAudioFile("tests/fixtures/audio_check/sounds/check.wav", 48000);
  ASSERT_TRUE(clip.samples) << clip.error;
  const std::vector<float>& expected = clip.samples->interleaved;
  const std::vector<float> written = ReadFloats(raw);
  // SDL writes whole buffers of silence while the device is still paused (before
  // the first frame starts the mixer); the clock counts from the first mixed one.
  ASSERT_GE(written.size(), static_cast<size_t>(mixed) * 2);
  const size_t paused = written.size() - static_cast<size_t>(mixed) * 2;
  EXPECT_EQ(paused % (1024 * 2), 0u) << "only whole paused buffers come before the mix";
  const size_t start = paused + 24000 * 2;  // 0.5 s of 48 kHz stereo on the audio clock

  // Silence up to the scheduled sample, then the clip sample for sample.
  size_t firstSound = 0;
  while (firstSound < written.size() && written[firstSound] == 0.0f) ++firstSound;
  size_t clipFirst = 0;
  while (clipFirst < expected.size() && expected[clipFirst] == 0.0f) ++clipFirst;
  EXPECT_EQ(firstSound, start + clipFirst);
  ASSERT_GE(written.size(), start + expected.size()) << "the run ended before the clip did";
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[start + i], expected[i]) << "sample " << i;
  // The run ends soon after the clip: within a few device buffers of 1024 frames.
  const size_t end = start + expected.size();
  EXPECT_LE(static_cast<size_t>(mixed), 24000 + expected.size() / 2 + 4 * 1024);
  for (size_t i = end; i < written.size(); ++i) ASSERT_EQ(written[i], 0.0f) << "after the clip, sample " << i;
  std::filesystem::remove_all(dir);
}

}  // namespace
