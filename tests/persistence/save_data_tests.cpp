/*
 * Tests the save record purely in memory: merging two records, comparing them by content, asking
 * for completed levels, and changing a record through its asset. Merge and comparison cases are
 * tables built with Record, and merged results are flattened into short strings so that order and
 * times show up in one comparison. The asset test counts two notifications to tell a change in
 * place from a replacement of the whole record.
 */
#include <gtest/gtest.h>

#include "persistence/save_data.h"

namespace {

using Level = SaveData::LevelData;

// The defaults describe a fresh record (schema 1, revision 0, time 0), so a case names only what
// it is about.
SaveData Record(std::vector<Level> levels, std::vector<std::string> facts = {}, int revision = 0, int schema = 1,
                int64_t modified = 0) {
  SaveData d;
  d.LevelDatas = std::move(levels);
  d.WorldFacts = std::move(facts);
  d.Revision = revision;
  d.SchemaVersion = schema;
  d.LastModifiedUtcTicks = modified;
  return d;
}

// Puts down identifier, + or - for completed, ticks and a space, in stored order: {"L1", true, 5}
// becomes "L1+5 ".
std::string Levels(const SaveData& d) {
  std::string s;
  for (auto& l : d.LevelDatas) s += l.Identifier + (l.Completed ? "+" : "-") + std::to_string(l.CompletedUtcTicks) + " ";
  return s;
}
std::string Facts(const SaveData& d) {
  std::string s;
  for (auto& f : d.WorldFacts) s += f + " ";
  return s;
}

TEST(SaveDataMerge, TableOfCases) {
  struct Case {
    const char* name;
    SaveData a, b;
    const char* levels;
    const char* facts;
  };
  // Completion and time are merged separately. In the first case a has L1 completed at 5 and b has
  // it not completed at 9, so the result is L1+9, a pair that neither side held.
  const Case cases[] = {
      {"completion wins, later time wins, order of a then b",
       Record({{"L1", true, 5}}), Record({{"L1", false, 9}, {"L2", true, 3}}), "L1+9 L2+3 ", ""},
      {"disjoint levels append", Record({{"L1", true, 1}}), Record({{"L2", true, 2}}), "L1+1 L2+2 ", ""},
      {"neither completed stays not completed", Record({{"L1", false, 4}}), Record({{"L1", false, 2}}), "L1-4 ", ""},
      {"duplicates within one side collapse", Record({{"L1", false, 1}, {"L1", true, 7}}), Record({}), "L1+7 ", ""},
      {"facts are the union, a's order first", Record({}, {"F2", "F1"}), Record({}, {"F3", "F1"}), "",
       "F2 F1 F3 "},
      {"identifiers are case-sensitive", Record({{"l1", true, 1}}), Record({{"L1", true, 2}}), "l1+1 L1+2 ", ""},
      {"both empty", Record({}), Record({}), "", ""},
  };
  for (const Case& c : cases) {
    SaveData m = SaveData::Merge(c.a, c.b);
    EXPECT_EQ(Levels(m), c.levels) << c.name;
    EXPECT_EQ(Facts(m), c.facts) << c.name;
  }
}

TEST(SaveDataMerge, TakesTheLargerHeaderAndDoesNotTouch) {
  // Each header field is the larger of the two on its own: revision 7 and schema 2 come from b,
  // time 100 from a. Merging neither raises the revision to 8 nor stamps a new time.
  SaveData m = SaveData::Merge(Record({}, {}, 4, 1, 100), Record({}, {}, 7, 2, 50));
  EXPECT_EQ(m.Revision, 7);
  EXPECT_EQ(m.SchemaVersion, 2);
  EXPECT_EQ(m.LastModifiedUtcTicks, 100);
  SaveData a = Record({{"L1", true, 1}}, {}, 3);
  // In the pointer form one null side gives the other record back, and two nulls give no record.
  EXPECT_EQ(SaveData::Merge(&a, nullptr)->Revision, 3);
  EXPECT_EQ(Levels(*SaveData::Merge(nullptr, &a)), "L1+1 ");
  EXPECT_FALSE(SaveData::Merge(nullptr, nullptr).has_value());
}

TEST(SaveDataContentEquals, TableOfCases) {
  struct Case {
    const char* name;
    SaveData a, b;
    bool equal;
  };
  // Only the completed levels and the facts count. The cases with equal counts catch a comparison
  // by size alone: in the last, each side has one completed level, but not the same one.
  const Case cases[] = {
      {"differ only in revision and times", Record({{"L1", true, 1}}, {"F"}, 1, 1, 5),
       Record({{"L1", true, 99}}, {"F"}, 8, 2, 9), true},
      {"entries not completed play no part", Record({{"L1", true, 1}, {"L2", false, 0}}), Record({{"L1", true, 1}}),
       true},
      {"fact order plays no part", Record({}, {"A", "B"}), Record({}, {"B", "A"}), true},
      {"extra completed level in other", Record({{"L1", true, 1}}), Record({{"L1", true, 1}, {"L2", true, 1}}),
       false},
      {"extra fact in other", Record({}, {"A"}), Record({}, {"A", "B"}), false},
      {"same counts, different facts", Record({}, {"A"}), Record({}, {"B"}), false},
      {"same counts, different levels", Record({{"L1", true, 1}}), Record({{"L2", true, 1}}), false},
      {"completed here, not completed there", Record({{"L1", true, 1}, {"L2", false, 0}}),
       Record({{"L1", false, 0}, {"L2", true, 0}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.ContentEquals(c.b), c.equal) << c.name;
  // Null differs even from a default record.
  EXPECT_FALSE(SaveData{}.ContentEquals(nullptr));
}

TEST(SaveData, CompletionQueriesAndDefault) {
  SaveData d;
  EXPECT_EQ(d.GetLastCompletedLevelIdentifier(), "");
  // A and C share the latest completed time, 5. B has the later 9 but is not completed, so it must
  // not win.
  d.LevelDatas = {{"A", true, 5}, {"B", false, 9}, {"C", true, 5}, {"D", true, 2}};
  EXPECT_EQ(d.GetLastCompletedLevelIdentifier(), "C");  // equal times: the later entry
  EXPECT_EQ(d.CompletedLevelCount(), 3);
  EXPECT_TRUE(d.IsCompleted("A"));
  EXPECT_FALSE(d.IsCompleted("B"));
  EXPECT_FALSE(d.IsCompleted("a"));
  SaveData revised;
  revised.Revision = 3;
  // A revision alone is not content; the first world fact ends the default state.
  EXPECT_TRUE(revised.IsDefault());
  revised.AddWorldFact("X");
  revised.AddWorldFact("X");
  EXPECT_EQ(revised.WorldFacts.size(), 1u);
  EXPECT_FALSE(revised.IsDefault());
}

TEST(SaveDataAsset, CompletingTwiceKeepsTheFirstTimeButTouchesTwice) {
  SaveDataAsset asset;
  int updates = 0, replaced = 0;
  Subscription u = asset.OnDataUpdate.Subscribe([&] { ++updates; });
  Subscription r = asset.OnDataReplaced.Subscribe([&] { ++replaced; });
  asset.CompleteLevel("L1");
  int64_t first = asset.Data.LevelDatas.at(0).CompletedUtcTicks;
  EXPECT_GT(first, 0);
  asset.Data.LevelDatas[0].CompletedUtcTicks = 42;  // make a second completion's time distinguishable
  asset.CompleteLevel("L1");
  EXPECT_EQ(asset.Data.LevelDatas.size(), 1u);
  EXPECT_EQ(asset.Data.LevelDatas[0].CompletedUtcTicks, 42);
  // The second completion leaves the stored level as it was, yet still raises the revision and
  // notifies.
  EXPECT_EQ(asset.Data.Revision, 2);
  EXPECT_EQ(updates, 2);
  EXPECT_TRUE(asset.IsUnlocked("L1"));

  asset.AddWorldFact("PERSIST_A");
  asset.AddWorldFact("PERSIST_A");  // already held: no change, no notification
  // Two completions and one new fact make 3; the repeated fact adds nothing.
  EXPECT_EQ(asset.Data.Revision, 3);
  EXPECT_EQ(updates, 3);

  // Null resets the record to its defaults, revision included. Only OnDataReplaced fires, so a
  // listener on OnDataUpdate alone does not hear of it and updates stays at 3.
  asset.SetData(nullptr);
  EXPECT_TRUE(asset.Data.IsDefault());
  EXPECT_EQ(asset.Data.Revision, 0);
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(updates, 3);
}

}  // namespace
