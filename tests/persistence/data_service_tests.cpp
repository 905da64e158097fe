/*
 * Checks how JsonDataService turns a SaveData record into a plain or encrypted file and back, down
 * to the bytes. The fixture points storage at a temporary folder and loads the cipher settings
 * before it builds the service; the tests then save, damage or replace files, load them and read
 * the captured log. A failed save returns false, a failed load throws, and a missing file gives an
 * empty result with a warning. Two tests stop a save just before its rename, to show that the
 * previous file survives.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "persistence/data_service.h"
#include "persistence/save_data.h"
#include "platform/storage/storage.h"
#include "support/temp_folder.h"

namespace {

std::string Read(const std::string& path) {
  std::string s;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(ReadWholeFile(path, s)) << path;
  return s;
}

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The bytes must be unsigned: a negative char shifted right would index before the table. 0xA0
  // gives digits[10] and digits[0], so "a0".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class JsonDataServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StorageConfig c;
    c.dataDir = dir_ / "data";
    // The game's own authored key and vector, as the executable loads them.
    Storage::Configure(c);
    std::string error;
    // Follows Configure because c carries no key or vector. The path is relative, so the tests
    // have to run from the folder that holds content.
    ASSERT_TRUE(Storage::LoadCryptoSettings("content/settings/storage.json", &error)) << error;
    store_ = std::make_unique<JsonDataService>();
  }
  void TearDown() override {
    // The hook and the storage configuration are global, and would otherwise reach the next test.
    SetBeforeRenameHookForTests(nullptr);
    Storage::Configure({});
  }
  static SaveData Sample() {
    SaveData d;
    d.Revision = 4;
    // Too large for a double to hold exactly (that ends at 2^53, about 9.0e15), so a JSON number
    // passed through a double would come back changed.
    d.LastModifiedUtcTicks = INT64_C(638712345678901234);
    d.LevelDatas.push_back({"level_1", true, INT64_C(638712345600000000)});
    d.WorldFacts = {"PERSIST_FliesAreFood"};
    return d;
  }
  // rel brings its own leading slash, like the paths given to the service.
  std::string Path(const std::string& rel) const { return Storage::DataFolder() + rel; }

  TempFolder dir_;
  std::unique_ptr<JsonDataService> store_;
  LogCapture log_;
};

TEST_F(JsonDataServiceTest, PlainFileIsCompactJsonInDeclarationOrder) {
  // A default record still writes its members, empty lists included.
  ASSERT_TRUE(store_->SaveData("/fresh.json", SaveData{}, false));
  EXPECT_EQ(Read(Path("/fresh.json")),
            "{\"SchemaVersion\":1,\"Revision\":0,\"LastModifiedUtcTicks\":0,\"LevelDatas\":[],\"WorldFacts\":[]}");
  ASSERT_TRUE(store_->SaveData("/sample.json", Sample(), false));
  EXPECT_EQ(Read(Path("/sample.json")),
            "{\"SchemaVersion\":1,\"Revision\":4,\"LastModifiedUtcTicks\":638712345678901234,\"LevelDatas\":[{"
            "\"Identifier\":\"level_1\",\"Completed\":true,\"CompletedUtcTicks\":638712345600000000}],"
            "\"WorldFacts\":[\"PERSIST_FliesAreFood\"]}");
}

TEST_F(JsonDataServiceTest, SavingTwiceLeavesOnlyTheSecondWrite) {
  for (bool encrypted : {false, true}) {
    SaveData big = Sample();
    // The extra facts make the first file far longer than the second. If the second save only
    // wrote over its beginning, the old tail would remain and spoil the load.
    for (int i = 0; i < 50; ++i) big.AddWorldFact("PERSIST_fact_" + std::to_string(i));
    ASSERT_TRUE(store_->SaveData("/twice.json", big, encrypted));
    ASSERT_TRUE(store_->SaveData("/twice.json", SaveData{}, encrypted));
    auto back = store_->LoadData<SaveData>("/twice.json", encrypted);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->IsDefault()) << "encrypted " << encrypted;
    EXPECT_FALSE(FileExists(AtomicTempPath(Path("/twice.json"))));
  }
}

TEST_F(JsonDataServiceTest, EncryptedDefaultRecordIsWholeBlocksAndLoadsBack) {
  ASSERT_TRUE(store_->SaveData("/enc.json", SaveData{}, true));
  std::string bytes = Read(Path("/enc.json"));
  // CBC with padding yields whole 16-byte blocks, so a header or stray byte would show here. Zero
  // is a multiple of 16 too, hence the second check.
  EXPECT_EQ(bytes.size() % 16, 0u);
  EXPECT_GE(bytes.size(), 16u);
  EXPECT_EQ(bytes.find("SchemaVersion"), std::string::npos);  // no plaintext in the file
  auto back = store_->LoadData<SaveData>("/enc.json", true);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->SchemaVersion, 1);
  EXPECT_TRUE(back->IsDefault());
  EXPECT_EQ(log_.Errors(), 0);
}

TEST_F(JsonDataServiceTest, MissingFileWarnsWithTheFullPathAndGivesNoRecord) {
  auto none = store_->LoadData<SaveData>("/nothing.json", true);
  // A missing file is no error and throws nothing, so a caller can tell a first start from a
  // damaged save.
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(log_.Count(LogLevel::Warning,
                       "Cannot load file at " + Path("/nothing.json") + ". File does not exist! Returning default(T)."),
            1);
  EXPECT_EQ(log_.Errors(), 0);
}

TEST_F(JsonDataServiceTest, FileInTheOtherFormFailsToLoad) {
  struct Case { bool written, read; };
  // Both mismatches: written encrypted and read as plain, then written plain and read as
  // encrypted.
  for (Case c : {Case{true, false}, Case{false, true}}) {
    log_.Clear();
    ASSERT_TRUE(store_->SaveData("/form.json", Sample(), c.written));
    EXPECT_ANY_THROW(store_->LoadData<SaveData>("/form.json", c.read)) << "written encrypted " << c.written;
    EXPECT_EQ(log_.Count(LogLevel::Error, "Failed to load data due to: "), 1) << log_.Text();
  }
}

TEST_F(JsonDataServiceTest, NothingOfADecryptedFileReachesTheLog) {
  std::string key, iv, cipher;
  ASSERT_TRUE(Base64Decode(Storage::Config().aesKeyBase64, key));
  ASSERT_TRUE(Base64Decode(Storage::Config().aesIvBase64, iv));
  // The first text parses but has a string where Revision needs a number; the second fails in the
  // parser. Error messages of either kind tend to quote the offending text, which here would put
  // decrypted content into the log.
  for (const char* secret : {R"({"Revision":"SECRET"})", "SECRET{"}) {
    log_.Clear();
    // Encrypted by hand, since SaveData takes a record and could not produce these texts.
    ASSERT_TRUE(AesCbcEncrypt(key, iv, secret, cipher));
    ASSERT_TRUE(WriteFileAtomic(Path("/secret.json"), cipher));
    try {
      store_->LoadData<SaveData>("/secret.json", true);
      ADD_FAILURE() << "loaded " << secret;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos) << e.what();
    }
    EXPECT_EQ(log_.Count(LogLevel::Error, "Failed to load data due to: "), 1);
    EXPECT_FALSE(log_.Contains("SECRET")) << log_.Text();
  }
}

TEST_F(JsonDataServiceTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
  // SchemaVersion is absent and so stays 1. Extra holds a nested array and object, so skipping it
  // means stepping over a whole value.
  ASSERT_TRUE(WriteFileAtomic(Path("/partial.json"), R"({"Revision":9,"Extra":[1,{"x":2}],"WorldFacts":["a"]})"));
  auto back = store_->LoadData<SaveData>("/partial.json", false);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->SchemaVersion, 1);
  EXPECT_EQ(back->Revision, 9);
  EXPECT_TRUE(back->LevelDatas.empty());
  EXPECT_EQ(back->WorldFacts, std::vector<std::string>{"a"});
}

TEST_F(JsonDataServiceTest, ByteOrderMarksAreHonoured) {
  // The escape \xBF ends at the brace because that is no hex digit; a letter from a to f there
  // would be taken into the escape.
  ASSERT_TRUE(WriteFileAtomic(Path("/bom8.json"), "\xEF\xBB\xBF{\"Revision\":3}"));
  EXPECT_EQ(store_->LoadData<SaveData>("/bom8.json", false)->Revision, 3);
  // FF FE announces UTF-16 with the low byte first, so each ASCII character is followed by a zero
  // byte: the brace becomes 7B 00.
  std::string utf16 = "\xFF\xFE";
  for (char ch : std::string("{\"Revision\":5}")) {
    utf16 += ch;
    utf16 += '\0';
  }
  ASSERT_TRUE(WriteFileAtomic(Path("/bom16.json"), utf16));
  EXPECT_EQ(store_->LoadData<SaveData>("/bom16.json", false)->Revision, 5);
}

TEST_F(JsonDataServiceTest, KeyThatDoesNotFitFailsBothWays) {
  ASSERT_TRUE(store_->SaveData("/k.json", Sample(), true));
  // Nine bytes fit no AES key size, so saving and loading both fail, each in its own way: false
  // for the save, an exception for the load.
  JsonDataService broken("bm90IGEga2V5", Storage::Config().aesIvBase64);  // "not a key"
  EXPECT_FALSE(broken.SaveData("/k.json", Sample(), true));
  EXPECT_EQ(log_.Count(LogLevel::Error, "Unable to save data due to: "), 1);
  EXPECT_ANY_THROW(broken.LoadData<SaveData>("/k.json", true));
  EXPECT_EQ(log_.Count(LogLevel::Error, "Failed to load data due to: "), 1);
  // A well-formed but wrong key: padding fails or the text is no JSON; either way a failure.
  JsonDataService wrong(Base64Encode(std::string(32, 'w')), Storage::Config().aesIvBase64);
  EXPECT_ANY_THROW(wrong.LoadData<SaveData>("/k.json", true));
  EXPECT_TRUE(store_->LoadData<SaveData>("/k.json", true).has_value());  // the file is untouched
}

TEST_F(JsonDataServiceTest, FailureBetweenWriteAndRenameKeepsThePreviousSave) {
  ASSERT_TRUE(store_->SaveData("/pondwander.json", Sample(), true));
  SetBeforeRenameHookForTests([](const std::string&) { return false; });  // e.g. the disk filled up
  EXPECT_FALSE(store_->SaveData("/pondwander.json", SaveData{}, true));
  EXPECT_EQ(log_.Count(LogLevel::Error, "Unable to save data due to: "), 1);
  SetBeforeRenameHookForTests(nullptr);
  auto back = store_->LoadData<SaveData>("/pondwander.json", true);
  ASSERT_TRUE(back.has_value());
  // 4 is the sample's revision; the default record of the failed save would give 0.
  EXPECT_EQ(back->Revision, 4);
  EXPECT_TRUE(back->IsCompleted("level_1"));
}

TEST_F(JsonDataServiceTest, ProcessKilledMidSaveKeepsThePreviousSave) {
  ASSERT_TRUE(store_->SaveData("/pondwander.json", Sample(), true));
  // The child inherits the storage configuration and so saves to the same file with the same key,
  // while the hook it sets stays unknown to the parent.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The new file is complete on disk but not yet in place when the process dies.
    SetBeforeRenameHookForTests([](const std::string&) {
      // SIGKILL cannot be caught, so no destructor or clean-up code gets to run.
      raise(SIGKILL);
      return true;
    });
    JsonDataService store;
    store.SaveData("/pondwander.json", SaveData{}, true);
    // Reached only if the hook did not end the process. _exit skips the exit handlers inherited
    // from the test program, and the signal check in the parent then fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  auto back = store_->LoadData<SaveData>("/pondwander.json", true);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Revision, 4);
  EXPECT_EQ(log_.Errors(), 0);
}

// The file format is the bare AES-256-CBC ciphertext of the JSON under the
// configured key and vector: the openssl command line reads and writes it.
TEST_F(JsonDataServiceTest, EncryptedFileMatchesTheOpensslCommandLine) {
  std::string key, iv;
  ASSERT_TRUE(Base64Decode(Storage::Config().aesKeyBase64, key));
  ASSERT_TRUE(Base64Decode(Storage::Config().aesIvBase64, iv));
  // openssl takes the key and vector as hex digits, while the settings hold them in Base64.
  const std::string args = " -aes-256-cbc -K " + Hex(key) + " -iv " + Hex(iv);

  ASSERT_TRUE(store_->SaveData("/pondwander.json", Sample(), true));
  std::string decrypted = dir_ / "decrypted.json";
  std::string cmd = "openssl enc -d" + args + " -in '" + Path("/pondwander.json") + "' -out '" + decrypted + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_EQ(Read(decrypted), ToJson(Sample()));

  SaveData other = Sample();
  // Differs from the first record, so loading it back cannot be mistaken for reading the earlier
  // file.
  other.Revision = 77;
  other.AddWorldFact("PERSIST_Other");
  std::string plain = dir_ / "plain.json";
  ASSERT_TRUE(WriteFileAtomic(plain, ToJson(other)));
  cmd = "openssl enc" + args + " -in '" + plain + "' -out '" + Path("/from-openssl.json") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto back = store_->LoadData<SaveData>("/from-openssl.json", true);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Revision, 77);
  EXPECT_EQ(back->WorldFacts, other.WorldFacts);
}

}  // namespace
