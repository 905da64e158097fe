/*
 * Runs the save handler against an encrypted local file and a cloud slot whose calls are counted.
 * A test prepares the local file, the slot and the outcome of the platform services, wires a
 * handler with MakeHandler, calls DeserializeData and steps simulated time, because
 * synchronisation and pushes finish over later frames. It then compares the asset in memory, the
 * local file and the slot. The asset belongs to the fixture and outlives each handler, so progress
 * can carry over between handlers of one test.
 */
#include <gtest/gtest.h>

#include <optional>

#include "persistence_fixture.h"

namespace {

// Counts the slot's reads and writes on the way to the real one.
class CountingCloud : public ICloudSaveService {
 public:
  bool IsAvailable() override { return inner.IsAvailable(); }
  Future<CloudLoadResult> LoadAsync() override {
    ++loads;
    return inner.LoadAsync();
  }
  Future<bool> SaveAsync(std::string payload, std::string description) override {
    ++saves;
    // The copy is taken before the next line moves the string away; after the move its text would
    // be unspecified.
    descriptions.push_back(description);
    return inner.SaveAsync(std::move(payload), std::move(description));
  }
  PlatformCloudSaveService inner;
  // Both count calls when they are issued, not when they finish, so a test can see that a push has
  // started while its result is still pending.
  int loads = 0, saves = 0;
  std::vector<std::string> descriptions;
};

// Builds a record of completed levels in the given order. The third value of each entry counts up
// from 100, so L1 and L2 get 100 and 101, and two records built separately agree on it as long as
// they begin with the same ids.
SaveData Levels(std::initializer_list<const char*> ids, int revision = 1) {
  SaveData d;
  int64_t t = 100;
  for (const char* id : ids) d.LevelDatas.push_back({id, true, t++});
  d.Revision = revision;
  return d;
}

// Keeps the record's order and ends each entry with a space: a completed L1 followed by an open L2
// gives "L1 L2(open) ". Revision and times are left out, so equal text does not mean equal
// records.
std::string LevelIds(const SaveData& d) {
  std::string s;
  for (auto& l : d.LevelDatas) s += l.Identifier + (l.Completed ? " " : "(open) ");
  return s;
}

class SaveHandlerTest : public PersistenceTest {
 protected:
  void SetUp() override {
    PersistenceTest::SetUp();
    asset_ = GetContent().CreateAsset<SaveDataAsset>("save");
  }

  SaveHandler* MakeHandler() {
    SceneObject* o = SceneObject::Create("SaveHandler");
    // The object stays inactive until the asset and the cloud service are assigned, so activation
    // finds both in place.
    o->SetActive(false);
    SaveHandler* h = o->AddComponent<SaveHandler>();
    h->_saveDataAsset = asset_;
    auto cloud = std::make_unique<CountingCloud>();
    // The raw pointer is taken before ownership moves to the handler. It is valid only while that
    // handler lives, and the next MakeHandler call points it at a new service.
    cloud_ = cloud.get();
    h->_cloudService = std::move(cloud);
    o->SetActive(true);
    return h;
  }
  // A failed ASSERT in a helper returns from the helper only; the calling test is marked as failed
  // but runs on.
  void WriteLocal(const SaveData& d) { ASSERT_TRUE(JsonDataService().SaveData("/pondwander.json", d, true)); }
  std::optional<SaveData> ReadLocal() { return JsonDataService().LoadData<SaveData>("/pondwander.json", true); }
  void WriteCloud(const std::string& bytes) { ASSERT_TRUE(WriteFileAtomic(CloudFile(), bytes)); }
  // The result of the read is dropped on purpose of comparison: a slot without a file does not
  // fail the test, so a row can compare before and after even when nothing was ever stored.
  std::string ReadCloud() {
    std::string s;
    ReadWholeFile(CloudFile(), s);
    return s;
  }

  SaveDataAsset* asset_ = nullptr;
  CountingCloud* cloud_ = nullptr;
};

// Every path of the synchronisation after a read of the local file.
TEST_F(SaveHandlerTest, SynchronisationPaths) {
  struct Case {
    const char* name;
    std::optional<SaveData> local;
    std::optional<std::string> cloud;  // bytes in the slot; none: no file
    std::function<void(PlatformServices&)> configure;
    const char* levelsAfter;  // the asset's levels once settled
    bool localRewritten;
    bool pushed;
    const char* logLine;  // a line that must appear ("" for none)
  };
  // Fails while the save is being opened, so no payload arrives, although the slot does hold L2.
  auto failRead = [](PlatformServices& s) { s.Behaviour(ServiceOperation::OpenSave).failure = ServiceFailure::Other; };
  // Twelve seconds is longer than the handler waits. The row therefore ends on the failed-read
  // path, and the answer carrying L2 comes in afterwards and must not be merged.
  auto slowRead = [](PlatformServices& s) { s.Behaviour(ServiceOperation::ReadFile).latencySeconds = 12; };
  // The side that lacks something is the side that gets written: cloud ahead rewrites the local
  // file, local ahead pushes, and disjoint records do both. A different revision alone (2 against
  // 9) causes neither. After a failed read or a broken payload nothing is pushed, because the slot
  // may hold progress the handler has not seen and a push would replace it.
  const Case cases[] = {
      {"read failed", Levels({"L1"}), ToJson(Levels({"L1", "L2"})), failRead, "L1 ", false, false,
       "<b>Save</b>: cloud read failed, keeping local data and not pushing."},
      {"read timed out; its late answer is ignored", Levels({"L1"}), ToJson(Levels({"L1", "L2"})), slowRead, "L1 ",
       false, false, "<b>Save</b>: cloud read failed, keeping local data and not pushing."},
      {"not found, default local", std::nullopt, std::nullopt, nullptr, "", false, false, ""},
      {"not found, local has progress", Levels({"L1"}), std::nullopt, nullptr, "L1 ", false, true, ""},
      {"found but unparsable", Levels({"L1"}), std::string("{broken"), nullptr, "L1 ", false, false,
       "<b>Save</b>: could not parse cloud payload. "},
      {"equal content, other revisions", Levels({"L1"}, 2), ToJson(Levels({"L1"}, 9)), nullptr, "L1 ", false, false,
       ""},
      {"cloud ahead", Levels({"L1"}), ToJson(Levels({"L1", "L2"})), nullptr, "L1 L2 ", true, false, ""},
      {"local ahead", Levels({"L1", "L2"}), ToJson(Levels({"L1"})), nullptr, "L1 L2 ", false, true, ""},
      {"disjoint", Levels({"L1"}, 3), ToJson(Levels({"L2"}, 5)), nullptr, "L1 L2 ", true, true, ""},
  };
  // The asset is not reset between rows. The third row starts with L1 left in memory by the second
  // and expects no levels, so the read has to replace the asset's data even when there is no local
  // file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileIfExists(LocalFile());
    DeleteFileIfExists(CloudFile());
    // Failures and delays stay set until cleared; without this the failing open of the first row
    // would also decide the rows after it.
    for (int op = 0; op < static_cast<int>(ServiceOperation::Count); ++op)
      Services().Behaviour(static_cast<ServiceOperation>(op)) = OperationBehaviour{};
    if (c.local) WriteLocal(*c.local);
    if (c.cloud) WriteCloud(*c.cloud);
    if (c.configure) c.configure(Services());
    // Both snapshots are taken after the row's files are written and before a handler exists, so a
    // later difference is the handler's doing.
    std::string localBefore, cloudBefore = ReadCloud();
    ReadWholeFile(LocalFile(), localBefore);
    // The first two rows expect the same log line; without clearing, the second could pass on the
    // first one's output.
    Logs().Clear();

    SaveHandler* h = MakeHandler();
    h->DeserializeData();
    StepSeconds(14);  // past the time-out and the slow read's late answer

    // The flag has to drop on the failing paths too, since a read that finds it raised does not
    // start another synchronisation.
    EXPECT_FALSE(h->_syncInFlight);
    EXPECT_EQ(LevelIds(asset_->Data), c.levelsAfter);
    std::string localAfter;
    ReadWholeFile(LocalFile(), localAfter);
    // Compares bytes, so a rewrite that produced the identical file would not be noticed.
    EXPECT_EQ(localAfter != localBefore, c.localRewritten);
    EXPECT_EQ(cloud_->saves > 0, c.pushed);
    EXPECT_EQ(ReadCloud() != cloudBefore, c.pushed);
    // One load in every row, the failed and timed-out ones included: a failed read is not repeated
    // within these 14 seconds.
    EXPECT_EQ(cloud_->loads, 1);
    if (*c.logLine) {
      EXPECT_TRUE(Logs().Contains(c.logLine)) << Logs().Text();
    }
    if (c.pushed) {
      SaveData inCloud = FromJson<SaveData>(ReadCloud());
      // ContentEquals leaves the revision out, as the row with revisions 2 and 9 relies on.
      EXPECT_TRUE(inCloud.ContentEquals(asset_->Data));
      EXPECT_FALSE(h->_cloudDirty);
    }
    if (c.localRewritten) {
      auto local = ReadLocal();
      ASSERT_TRUE(local.has_value());
      EXPECT_EQ(LevelIds(*local), c.levelsAfter);
    }
    // The step lets the destruction take effect before the next row deletes the files and builds
    // another handler.
    Object::Destroy(&h->Owner());
    Step();
  }
}

TEST_F(SaveHandlerTest, DisjointMergeRevisionIsOneAboveTheLarger) {
  WriteLocal(Levels({"L1"}, 3));
  WriteCloud(ToJson(Levels({"L2"}, 5)));
  SaveHandler* h = MakeHandler();
  h->DeserializeData();
  StepSeconds(2);
  // The larger of 3 and 5, plus one, is 6. The same number has to reach the slot, so the merged
  // record counts as newer than both of its sources on either side.
  EXPECT_EQ(asset_->Data.Revision, 6);
  EXPECT_EQ(FromJson<SaveData>(ReadCloud()).Revision, 6);
}

TEST_F(SaveHandlerTest, ChangesAreWrittenOnTheNextFrameAndPushedOnceAtATime) {
  SaveHandler* h = MakeHandler();
  h->DeserializeData();
  StepSeconds(1);  // settle: empty slot, default local, nothing pushed
  ASSERT_EQ(cloud_->saves, 0);
  ASSERT_FALSE(FileExists(LocalFile()));

  // Thirty frames keep the first push open through the eleven frames stepped below, so the second
  // change, the scene save and the pause all meet a push that is still running.
  Services().Behaviour(ServiceOperation::Commit).latencyFrames = 30;
  asset_->CompleteLevel("L1");
  EXPECT_FALSE(FileExists(LocalFile()));  // not inside the completing call
  Step();
  EXPECT_TRUE(FileExists(LocalFile()));
  EXPECT_EQ(cloud_->saves, 1);  // first push goes out at once
  EXPECT_TRUE(h->PushInFlight());

  asset_->CompleteLevel("L2");  // a change while the push is under way
  Step(10);
  EXPECT_EQ(cloud_->saves, 1);  // no second push while one is pending
  // A scene save and a pause both ask for saving; neither may start a second push beside the open
  // one.
  h->SaveScene();
  h->OnApplicationPause(true);
  EXPECT_EQ(cloud_->saves, 1);
  ASSERT_TRUE(StepUntil([&] { return !h->PushInFlight(); }));
  // The payload was fixed when the push started, so L2, completed afterwards, is not part of it.
  EXPECT_EQ(LevelIds(FromJson<SaveData>(ReadCloud())), "L1 ");
  // A push that succeeds may clear the flag only if the record has not changed since it began;
  // otherwise L2 would never be sent.
  EXPECT_TRUE(h->_cloudDirty);  // L2 is not in the cloud yet

  StepSeconds(15);
  EXPECT_EQ(cloud_->saves, 1);  // the cooldown counts from the last successful push
  // Together 21 seconds after the push ended: at 15 the cooldown still holds, by 21 it has run out
  // and the waiting change goes out without a new trigger.
  StepSeconds(6);
  EXPECT_EQ(cloud_->saves, 2);
  ASSERT_TRUE(StepUntil([&] { return !h->PushInFlight(); }));
  EXPECT_EQ(LevelIds(FromJson<SaveData>(ReadCloud())), "L1 L2 ");
  EXPECT_FALSE(h->_cloudDirty);
  ASSERT_EQ(cloud_->descriptions.size(), 2u);
  // A search anchored at position 0 is a prefix test. The rest of the text is the current date and
  // time, which the test cannot predict.
  EXPECT_EQ(cloud_->descriptions[1].rfind("2 levels - ", 0), 0u) << cloud_->descriptions[1];
}

TEST_F(SaveHandlerTest, FailedPushKeepsTheRecordCloudDirty) {
  SaveHandler* h = MakeHandler();
  h->DeserializeData();
  StepSeconds(1);
  Services().Behaviour(ServiceOperation::Commit).failure = ServiceFailure::NotEnoughSpace;
  asset_->CompleteLevel("L1");
  // The count is part of the condition because PushInFlight is also false before the push has
  // started.
  ASSERT_TRUE(StepUntil([&] { return cloud_->saves == 1 && !h->PushInFlight(); }));
  EXPECT_TRUE(h->_cloudDirty);
  EXPECT_TRUE(Logs().Contains("<b>CloudSave</b>: not enough space. "));
  Services().Behaviour(ServiceOperation::Commit) = OperationBehaviour{};
  // Nothing changes the record after the failure, so the flag that stayed set is what makes the
  // handler try again.
  ASSERT_TRUE(StepUntil([&] { return !h->_cloudDirty; }));
  EXPECT_EQ(LevelIds(FromJson<SaveData>(ReadCloud())), "L1 ");
}

TEST_F(SaveHandlerTest, SecondReadDuringASynchronisationDoesNotSyncAgain) {
  // Three seconds of latency keep the synchronisation open at second 1, when the second read
  // comes, and let it finish by second 5.
  Services().Behaviour(ServiceOperation::ReadFile).latencySeconds = 3;
  WriteCloud(ToJson(Levels({"L1"})));
  SaveHandler* h = MakeHandler();
  h->DeserializeData();
  StepSeconds(1);
  ASSERT_TRUE(h->_syncInFlight);
  h->DeserializeData();  // the next scene load
  StepSeconds(4);
  EXPECT_EQ(cloud_->loads, 1);
  EXPECT_EQ(LevelIds(asset_->Data), "L1 ");
}

TEST_F(SaveHandlerTest, UnreadableLocalFileStartsFresh) {
  ASSERT_TRUE(WriteFileAtomic(LocalFile(), "not a ciphertext"));
  SaveHandler* h = MakeHandler();
  // Set before DeserializeData, which starts the synchronisation, so the outcome depends on the
  // local file alone.
  h->_cloudEnabled = false;
  // Data already in the asset must not survive a failed load; the record has to end up as the
  // default one.
  asset_->Data = Levels({"authored"});
  h->DeserializeData();
  EXPECT_TRUE(asset_->Data.IsDefault());
  EXPECT_TRUE(Logs().Contains("<b>Save</b>: local load failed, starting fresh. "));
  EXPECT_TRUE(Logs().Contains("Failed to load data due to: "));
  std::string bytes;
  ReadWholeFile(LocalFile(), bytes);
  EXPECT_EQ(bytes, "not a ciphertext");  // left alone until the next write
}

TEST_F(SaveHandlerTest, NothingIsWrittenOrPushedBeforeTheFirstRead) {
  WriteLocal(Levels({"L1"}));
  std::string good;
  ReadWholeFile(LocalFile(), good);
  SaveHandler* h = MakeHandler();
  // Start-up before the scene flow asked for the read: the window loses focus, the
  // application pauses, something touches the asset, a scene change saves.
  GetEngine().SendApplicationFocus(false);
  GetEngine().SendApplicationPause(true);
  // The asset knows nothing of L1 yet, so writing it out now would replace the saved L1 with
  // "early" alone.
  asset_->CompleteLevel("early");
  Step(3);
  h->SaveScene();
  StepSeconds(1);
  std::string bytes;
  ReadWholeFile(LocalFile(), bytes);
  EXPECT_EQ(bytes, good) << "the player's save is untouched";
  EXPECT_EQ(cloud_->saves, 0) << "nothing reaches the cloud either";

  h->_cloudEnabled = false;
  h->DeserializeData();
  // The read replaces the asset's data instead of merging into it, so "early" is gone.
  EXPECT_EQ(LevelIds(asset_->Data), "L1 ");
  asset_->CompleteLevel("L2");
  // No step follows: losing focus has to write within the call, as the application may get no
  // further frame.
  GetEngine().SendApplicationFocus(false);  // now it saves at once
  EXPECT_EQ(LevelIds(*ReadLocal()), "L1 L2 ");
}

// A file that fails to load is replaced by a fresh record at the next write, but
// kept aside first: it may be readable under the key that wrote it.
TEST_F(SaveHandlerTest, AFileThatFailedToLoadIsKeptAsideOnceBeforeTheFirstWrite) {
  // 32 and 16 raw bytes are valid sizes for an AES-256 key and a CBC vector.
  const std::string otherKey = Base64Encode(std::string(32, 'k'));
  const std::string otherIv = Base64Encode(std::string(16, 'v'));
  // Encrypts directly instead of through the data service, so that key and vector can be chosen
  // per row.
  auto encrypted = [](const std::string& key, const std::string& iv) {
    std::string plain = ToJson(Levels({"L1"})), cipher, k, v;
    Base64Decode(key, k);
    Base64Decode(iv, v);
    AesCbcEncrypt(k, v, plain, cipher);
    return cipher;
  };
  const std::string good = encrypted(kTestKey, kTestIv);
  struct Case {
    const char* name;
    std::optional<std::string> file;  // the bytes in the data folder; none: no file
    bool olderAside;                  // an earlier ".unreadable" is there already
    bool keptAside;
    const char* levelsAfterChange;
  };
  // The rows fail at different depths. Five bytes cut off leave a length that is no multiple of
  // the 16-byte block. A wrong vector garbles only the first block in CBC, so the padding still
  // checks out and the JSON has to reveal the failure. The 32-byte row has a valid length and also
  // finds an older copy in its way.
  const Case cases[] = {
      {"not a ciphertext", std::string("not a ciphertext"), false, true, "L9 "},
      {"cut short", good.substr(0, good.size() - 5), false, true, "L9 "},
      {"written under another key", encrypted(otherKey, kTestIv), false, true, "L9 "},
      {"written under another vector", encrypted(kTestKey, otherIv), false, true, "L9 "},
      {"plain while encryption is on", ToJson(Levels({"L1"})), false, true, "L9 "},
      {"replaces an older copy aside", std::string(32, '\x7f'), true, true, "L9 "},
      {"no file: a fresh start, nothing aside", std::nullopt, false, false, "L9 "},
      {"readable: written over as usual", good, false, false, "L1 L9 "},
  };
  const std::string aside = LocalFile() + ".unreadable";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileIfExists(LocalFile());
    DeleteFileIfExists(aside);
    if (c.file) {
      ASSERT_TRUE(WriteFileAtomic(LocalFile(), *c.file));
    }
    if (c.olderAside) {
      ASSERT_TRUE(WriteFileAtomic(aside, "an older unreadable save"));
    }
    // Done while no handler exists, so the reset is not taken for a change to be saved.
    asset_->SetData(SaveData{});
    Logs().Clear();
    SaveHandler* h = MakeHandler();
    h->_cloudEnabled = false;
    h->DeserializeData();
    // Changes are written on the next frame, so one frame must pass before the file can be said to
    // be untouched.
    Step();
    std::string bytes;
    if (c.file) {
      ReadWholeFile(LocalFile(), bytes);
      EXPECT_EQ(bytes, *c.file) << "the read alone changes nothing";
    }

    asset_->CompleteLevel("L9");
    Step();
    EXPECT_EQ(FileExists(aside), c.keptAside || c.olderAside);
    std::string keptBytes;
    ReadWholeFile(aside, keptBytes);
    if (c.keptAside) {
      // In the row with an older copy this also shows that the newer unreadable file took its
      // place.
      EXPECT_EQ(keptBytes, *c.file) << "kept byte for byte";
      EXPECT_EQ(Logs().Count(LogLevel::Warning, "as " + aside), 1) << Logs().Text();
    } else {
      EXPECT_EQ(Logs().Count(".unreadable"), 0) << Logs().Text();
    }
    std::optional<SaveData> written = ReadLocal();
    ASSERT_TRUE(written.has_value());
    // Only the readable file contributes its L1; in the other rows the new record starts empty and
    // holds just L9.
    EXPECT_EQ(LevelIds(*written), c.levelsAfterChange);

    // Moved once: later writes replace the fresh file and leave the copy alone.
    asset_->CompleteLevel("L10");
    Step();
    std::string keptLater;
    ReadWholeFile(aside, keptLater);
    EXPECT_EQ(keptLater, keptBytes);
    EXPECT_EQ(Logs().Count(".unreadable"), c.keptAside ? 1 : 0);
    EXPECT_EQ(Logs().Count(LogLevel::Error, "could not write local file"), 0);
    Object::Destroy(&h->Owner());
    Step();
  }
}

TEST_F(SaveHandlerTest, AnUnreadableFileThatCannotBeMovedAsideIsNotWrittenOver) {
  ASSERT_TRUE(WriteFileAtomic(LocalFile(), "not a ciphertext"));
  std::string error;
  // A directory under the target name makes the move fail, which is the condition tested here.
  ASSERT_TRUE(EnsureDirectory(LocalFile() + ".unreadable", &error)) << error;  // in the way of the move
  SaveHandler* h = MakeHandler();
  h->_cloudEnabled = false;
  h->DeserializeData();
  asset_->CompleteLevel("L1");
  Step();
  std::string bytes;
  ReadWholeFile(LocalFile(), bytes);
  // Without a copy aside, writing would destroy the only version of the old save, so the handler
  // gives up the write.
  EXPECT_EQ(bytes, "not a ciphertext");
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Unable to keep the unreadable file " + LocalFile() + " aside"), 1);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "<b>Save</b>: could not write local file!"), 1);
  EXPECT_EQ(LevelIds(asset_->Data), "L1 ") << "the progress stays in memory";
}

TEST_F(SaveHandlerTest, FailedAccountInitialisationSkipsTheSynchronisation) {
  Services().Behaviour(ServiceOperation::Initialize).failure = ServiceFailure::Other;
  WriteLocal(Levels({"L1"}));
  SaveHandler* h = MakeHandler();
  h->DeserializeData();
  StepSeconds(2);
  EXPECT_EQ(cloud_->loads, 0);
  EXPECT_EQ(cloud_->saves, 0);
  // Skipping must leave the flag down, or later reads would take the synchronisation for one still
  // running.
  EXPECT_FALSE(h->_syncInFlight);
}

TEST_F(SaveHandlerTest, TwoDataFoldersConvergeThroughOneCloud) {
  // Device A plays level 1 and pushes.
  SaveHandler* a = MakeHandler();
  a->DeserializeData();
  StepSeconds(1);
  asset_->CompleteLevel("level_1");
  ASSERT_TRUE(StepUntil([&] { return !a->_cloudDirty; }));
  Object::Destroy(&a->Owner());
  Step();

  // Device B had played level 2 offline; at its next start both are merged.
  UseDevice("device-b");
  WriteLocal(Levels({"level_2"}));
  // Drops device A's level from memory, so level_1 can reach device B only through the slot.
  asset_->SetData(SaveData{});
  SaveHandler* b = MakeHandler();
  b->DeserializeData();
  StepSeconds(2);
  EXPECT_EQ(LevelIds(asset_->Data), "level_2 level_1 ");
  EXPECT_EQ(LevelIds(*ReadLocal()), "level_2 level_1 ");
  Object::Destroy(&b->Owner());
  Step();

  // Device A's next start takes level 2 from the cloud.
  UseDevice("device-a");
  // Device A's folder still holds its old file, so the level_2 found below must come from the
  // slot.
  EXPECT_EQ(LevelIds(*ReadLocal()), "level_1 ");
  asset_->SetData(SaveData{});
  SaveHandler* again = MakeHandler();
  again->DeserializeData();
  StepSeconds(2);
  EXPECT_EQ(LevelIds(*ReadLocal()), "level_1 level_2 ");
  // Device B pushed level_2 first while this file lists level_1 first, so ContentEquals must not
  // depend on the order.
  EXPECT_TRUE(ReadLocal()->ContentEquals(FromJson<SaveData>(ReadCloud())));
}

TEST_F(SaveHandlerTest, PushDescriptionFormat) {
  LocalDateTime t;
  t.year = 2025;
  t.month = 1;
  t.day = 31;
  t.hour = 14;
  t.minute = 5;
  // Month 1 and minute 5 show the padding to two digits.
  EXPECT_EQ(SaveHandler::PushDescription(3, t), "3 levels - 2025-01-31 14:05");
}

TEST_F(SaveHandlerTest, ClearDataDeletesTheLocalFile) {
  WriteLocal(Levels({"L1"}));
  SaveHandler* h = MakeHandler();
  // Clearing needs no earlier read, unlike writing, which waits for one.
  h->ClearData();
  EXPECT_FALSE(FileExists(LocalFile()));
  h->ClearData();  // nothing there: fine
  EXPECT_EQ(Logs().Errors(), 0);
}

}  // namespace

TEST_F(SaveHandlerTest, UnderTracingEveryWrittenSaveIsTracedWithItsCompletedLevels) {
  Log::SetTracing(true);
  SaveHandler* h = MakeHandler();
  h->DeserializeData();
  StepSeconds(1);
  asset_->CompleteLevel("L1");
  // A step after each completion gives each change its own write, hence two trace lines.
  Step();
  asset_->CompleteLevel("L2");
  Step();
  Log::SetTracing(false);
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Save written: "), 2) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Save written: revision 2, completed [L1, L2]"), 1) << Logs().Text();
  asset_->CompleteLevel("L3");
  Step();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Save written: "), 2) << "nothing is traced without tracing";
}
