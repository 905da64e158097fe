/*
 * Checks the bridge between the global set of world facts and the list stored in the save record.
 * Creating the bridge or replacing the asset's data copies recorded facts into the set, and
 * SaveWorldFacts copies marked facts back into the record without removing any. The set is shared
 * by the whole process, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "persistence_fixture.h"

namespace {

class WorldFactPersistenceTest : public PersistenceTest {
 protected:
  void SetUp() override {
    PersistenceTest::SetUp();
    WorldFacts::Reset();
    asset_ = GetContent().CreateAsset<SaveDataAsset>("save");
  }
  void TearDown() override {
    WorldFacts::Reset();
    PersistenceTest::TearDown();
  }
  SaveDataAsset* asset_ = nullptr;
};

TEST_F(WorldFactPersistenceTest, FactsFlowBothWaysAndPersistingIsAddOnly) {
  asset_->Data.WorldFacts = {"PERSIST_B", "PERSIST_A"};
  WorldFacts::Add("Scene_Local");
  {
    WorldFactPersistence bridge(asset_);
    EXPECT_TRUE(WorldFacts::Has("PERSIST_A"));
    EXPECT_TRUE(WorldFacts::Has("PERSIST_B"));
    EXPECT_TRUE(WorldFacts::Has("Scene_Local"));  // facts the record lacks stay

    WorldFacts::Add("PERSIST_FliesAreFood");
    // The marker counts anywhere in the name, not just at the start, so this fact is stored while
    // Scene_Local is not.
    WorldFacts::Add("xPERSIST_inside");
    int updates = 0;
    Subscription s = asset_->OnDataUpdate.Subscribe([&] { ++updates; });
    bridge.SaveWorldFacts();
    // One update per newly stored fact; the two already in the record cause none.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(asset_->Data.WorldFacts,
              (std::vector<std::string>{"PERSIST_B", "PERSIST_A", "PERSIST_FliesAreFood", "xPERSIST_inside"}));
    WorldFacts::Remove("PERSIST_FliesAreFood");
    bridge.SaveWorldFacts();
    EXPECT_EQ(asset_->Data.WorldFacts.size(), 4u);  // removing from the set leaves the record alone

    WorldFacts::Reset();
    SaveData replaced;
    replaced.WorldFacts = {"PERSIST_C"};
    asset_->SetData(replaced);  // a replacement reloads the set
    EXPECT_TRUE(WorldFacts::Has("PERSIST_C"));
  }
  WorldFacts::Reset();
  // The closing brace above destroyed the bridge, and with it its link to the asset.
  asset_->SetData(SaveData{});  // the bridge is gone: nothing is copied
  SaveData again;
  again.WorldFacts = {"PERSIST_D"};
  asset_->SetData(again);
  EXPECT_FALSE(WorldFacts::Has("PERSIST_D"));
}

TEST_F(WorldFactPersistenceTest, PauseWritesPersistedFactsToTheFileAtOnce) {
  SceneObject* o = SceneObject::Create("SaveHandler");
  o->SetActive(false);
  auto* h = o->AddComponent<SaveHandler>();
  h->_saveDataAsset = asset_;
  h->_cloudEnabled = false;
  o->SetActive(true);
  Step();  // started: pause and focus reach it
  h->DeserializeData();
  WorldFacts::Add("PERSIST_FliesAreFood");
  // Nobody calls SaveWorldFacts here, so the pause has to collect the facts before it writes the
  // file.
  GetEngine().SendApplicationPause(true);
  auto saved = JsonDataService().LoadData<SaveData>("/pondwander.json", true);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->WorldFacts, std::vector<std::string>{"PERSIST_FliesAreFood"});

  // The next read (after the scene flow cleared the set) adds it back.
  WorldFacts::Reset();
  h->DeserializeData();
  EXPECT_TRUE(WorldFacts::Has("PERSIST_FliesAreFood"));
}

}  // namespace
