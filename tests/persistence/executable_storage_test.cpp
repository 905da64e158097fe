// The executable hands its folders and the authored cipher settings to storage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/storage/storage.h"
#include "support/temp_folder.h"

namespace {

TEST(ExecutableStorage, TakesTheDataAndCloudFoldersAndTheAuthoredKey) {
  TempFolder dir;
  // Without PW_BUILD_DIR the program is looked for in build under the current folder, which must
  // also hold content for the copy below.
  const char* b = std::getenv("PW_BUILD_DIR");
  std::string exe = std::string(b ? b : "build") + "/pondwander";
  std::string cmd = exe + " --headless --frames 3 --data-dir '" + (dir / "data") + "' --cloud-dir '" +
                    (dir / "cloud") + "' --log '" + (dir / "run.log") + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string log;
  ASSERT_TRUE(ReadWholeFile(dir / "run.log", log));
  // Storage problems are logged with this prefix, so its absence means that the folders and
  // authored settings were accepted.
  EXPECT_EQ(log.find("storage:"), std::string::npos) << log;

  // Broken authored settings are reported, and the game still runs.
  std::string content = dir / "content";
  // Works on a copy, because storage.json is overwritten with an empty object that holds neither
  // key nor vector.
  std::string copy = "cp -r content '" + content + "' && printf '{}' > '" + content + "/settings/storage.json'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  cmd = exe + " --headless --frames 3 --content '" + content + "' --data-dir '" + (dir / "data") + "' --log '" +
        (dir / "broken.log") + "' 2>/dev/null";
  // The exit code must still be 0: bad cipher settings may cost a log line but not the run.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_TRUE(ReadWholeFile(dir / "broken.log", log));
  EXPECT_NE(log.find("storage: "), std::string::npos) << log;
}

}  // namespace
