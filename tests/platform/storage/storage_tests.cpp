/*
 * Checks the file layer on real files in a temporary folder: atomic replacement, folder lookup,
 * integer preferences and cipher settings. The fixture points the process-wide storage
 * configuration at that folder and puts the earlier one back afterwards. A hook that runs between
 * writing the temporary file and renaming it lets the tests fail, or kill the process, at the
 * moment that matters. Preferences are cached, so the tests call Reload to see what is really on
 * disk.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/storage/storage.h"
#include "support/temp_folder.h"

namespace {

// A failed read is recorded but does not stop the test, so the caller's comparison then fails as
// well.
std::string Read(const std::string& path) {
  std::string s;
  EXPECT_TRUE(ReadWholeFile(path, s)) << path;
  return s;
}

class StorageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Storage::Config();
    StorageConfig c;
    c.dataDir = dir_.Path() + "/data";
    Storage::Configure(c);
  }
  // The hook and the configuration are global and would otherwise leak into later tests. The
  // reload comes last because it reads from whatever folder is configured at that moment; done
  // earlier, it would cache this test's values again.
  void TearDown() override {
    SetBeforeRenameHookForTests(nullptr);
    Storage::Configure(saved_);
    Preferences::Reload();
  }
  TempFolder dir_;
  StorageConfig saved_;
};

TEST_F(StorageFiles, AtomicWriteReplacesWholeFileAndCreatesFolders) {
  // Neither the data folder nor "nested" exists yet, so the first write has to create both.
  std::string path = Storage::DataFolder() + "/nested/save.bin";
  ASSERT_TRUE(WriteFileAtomic(path, std::string(100, 'x')));
  ASSERT_TRUE(WriteFileAtomic(path, "short"));
  EXPECT_EQ(Read(path), "short");  // no stale bytes of the longer write
  EXPECT_FALSE(FileExists(AtomicTempPath(path)));
}

TEST_F(StorageFiles, FailureBeforeRenameKeepsTheOldFile) {
  std::string path = Storage::DataFolder() + "/save.bin";
  ASSERT_TRUE(WriteFileAtomic(path, "good"));
  // Returning false makes the write stop after the temporary file is complete but before it takes
  // the target's place. The write then reports an error and removes its temporary file.
  SetBeforeRenameHookForTests([](const std::string&) { return false; });
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(path, "new and longer", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Read(path), "good");
  EXPECT_FALSE(FileExists(AtomicTempPath(path)));
}

TEST_F(StorageFiles, ProcessKilledBetweenWriteAndRenameKeepsTheOldFile) {
  std::string path = Storage::DataFolder() + "/save.bin";
  ASSERT_TRUE(WriteFileAtomic(path, "good"));
  // The child gets its own copy of memory, so the hook it installs does not affect the parent's
  // later write.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetBeforeRenameHookForTests([](const std::string&) {
      // SIGKILL cannot be caught, so no cleanup runs in the child and its temporary file stays
      // behind, as after a real crash.
      raise(SIGKILL);
      return true;
    });
    WriteFileAtomic(path, "half-done");
    // If the hook were not called, _exit would end the child without running the rest of the test
    // program a second time, and the WIFSIGNALED check in the parent would fail.
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(Read(path), "good");
  // The next write succeeds over the leftover temporary file.
  ASSERT_TRUE(WriteFileAtomic(path, "better"));
  EXPECT_EQ(Read(path), "better");
}

TEST_F(StorageFiles, DeleteAndExistence) {
  std::string path = Storage::DataFolder() + "/x.json";
  EXPECT_TRUE(DeleteFileIfExists(path));  // nothing there is fine
  ASSERT_TRUE(WriteFileAtomic(path, "{}"));
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FileExists(Storage::DataFolder()));  // a folder is no file
  EXPECT_TRUE(DeleteFileIfExists(path));
  EXPECT_FALSE(FileExists(path));
  std::string out, error;
  EXPECT_FALSE(ReadWholeFile(path, out, &error));
  // The message has to name the file that could not be read.
  EXPECT_NE(error.find(path), std::string::npos);
}

TEST_F(StorageFiles, FoldersFollowOverridesAndDefaults) {
  EXPECT_EQ(Storage::DataFolder(), dir_.Path() + "/data");
  // With only the data folder set, the cloud folder is placed beside it, not inside it.
  EXPECT_EQ(Storage::CloudFolder(), dir_.Path() + "/pondwander-cloud");
  StorageConfig c;
  // A trailing slash is trimmed, so callers can append "/name" without doubling it.
  c.dataDir = dir_.Path() + "/d/";
  c.cloudDir = dir_.Path() + "/shared-cloud/";
  Storage::Configure(c);
  EXPECT_EQ(Storage::DataFolder(), dir_.Path() + "/d");
  EXPECT_EQ(Storage::CloudFolder(), dir_.Path() + "/shared-cloud");

  // An empty configuration falls back to the environment: XDG_DATA_HOME first, then .local/share
  // below HOME.
  Storage::Configure({});
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied because the pointer from getenv may become invalid once setenv changes the variable.
  // Afterwards the old pointer is only tested for null, to tell whether there is anything to
  // restore.
  std::string keep = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", "/xdg/home", 1);
  EXPECT_EQ(Storage::DataFolder(), "/xdg/home/pondwander");
  EXPECT_EQ(Storage::CloudFolder(), "/xdg/home/pondwander-cloud");
  unsetenv("XDG_DATA_HOME");
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : ".";
  EXPECT_EQ(Storage::DataFolder(), home + "/.local/share/pondwander");
  if (oldXdg) setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

TEST_F(StorageFiles, PreferencesPersistIntegersByKey) {
  // Drops values cached before the fixture moved the data folder.
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetInt("muteMusic", 7), 7);
  // Asking with a fallback value does not store that value.
  EXPECT_FALSE(Preferences::HasKey("muteMusic"));
  Preferences::SetInt("muteMusic", 1);
  Preferences::SetInt("muteSound", 0);
  Preferences::Reload();  // read back from the file
  EXPECT_EQ(Preferences::GetInt("muteMusic"), 1);
  EXPECT_TRUE(Preferences::HasKey("muteSound"));
  Preferences::DeleteKey("muteSound");
  Preferences::Reload();
  EXPECT_FALSE(Preferences::HasKey("muteSound"));
  // The deleted key is gone from the file itself, not just from the cache.
  EXPECT_EQ(Read(Storage::DataFolder() + "/preferences.json"), "{\"muteMusic\":1}");
}

TEST_F(StorageFiles, BrokenPreferencesFileStartsEmpty) {
  ASSERT_TRUE(WriteFileAtomic(Storage::DataFolder() + "/preferences.json", "{not json"));
  Preferences::Reload();
  // Unreadable preferences are not an error for the caller: they count as empty, so the fallback
  // is returned.
  EXPECT_EQ(Preferences::GetInt("muteMusic", 3), 3);
}

TEST_F(StorageFiles, CryptoSettingsComeFromAFileOnlyWhenTheyFitTheCipher) {
  const std::string key = "i9JeuzKf6ld30ocAB2LCXbK1xTzfpNX81UEzQDnDQ3I=", iv = "Xt6G2ilWhP8v/AawbONfBA==";
  // Each refused case breaks one condition: valid JSON, both members present, valid base64, or the
  // right decoded length. The short key's four characters can hold only three bytes.
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: accepted
  } cases[] = {
      {"a key of 32 bytes and a vector of 16", R"({"aesKey":")" + key + R"(","aesIv":")" + iv + R"("})", ""},
      {"no vector", R"({"aesKey":")" + key + R"("})", "needs the text members \"aesKey\" and \"aesIv\""},
      {"not JSON", "{aesKey", "storage.json: "},
      {"a short key", R"({"aesKey":"a2V5","aesIv":")" + iv + R"("})", "\"aesKey\" is not the base64 text of 32 bytes"},
      {"a key that is not base64", R"({"aesKey":"not base64!","aesIv":")" + iv + R"("})",
       "\"aesKey\" is not the base64 text of 32 bytes"},
      {"a vector of 32 bytes", R"({"aesKey":")" + key + R"(","aesIv":")" + key + R"("})",
       "\"aesIv\" is not the base64 text of 16 bytes"},
  };
  std::string path = dir_ / "storage.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps the folders and resets only the two cipher settings. Without this, the values loaded
    // by the accepted first case would still be in place when a later refusal is checked.
    StorageConfig unset = Storage::Config();
    unset.aesKeyBase64 = unset.aesIvBase64 = "";
    Storage::Configure(unset);
    ASSERT_TRUE(WriteFileAtomic(path, c.text));
    std::string error;
    // The return value must be true exactly when the case expects no error text.
    EXPECT_EQ(Storage::LoadCryptoSettings(path, &error), c.error.empty());
    if (c.error.empty()) {
      EXPECT_EQ(Storage::Config().aesKeyBase64, key);
      EXPECT_EQ(Storage::Config().aesIvBase64, iv);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(Storage::Config().aesKeyBase64, "");  // a refused file leaves the cipher unset
    }
  }
}

}  // namespace
