#pragma once
// The save record (completed levels and persisted world facts), its merge with
// another copy of itself, the shared save data asset, and the bridge between the
// process-wide world-fact set and the record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"

// The whole of the player's progress. The JSON members are the field names, in
// this order; the same JSON serves the local file and the cloud payload.
struct SaveData {
  struct LevelData {
    std::string Identifier;         // the level's identifier, as in its level record
    bool Completed = false;
    int64_t CompletedUtcTicks = 0;  // time of completion, UTC ticks (100 ns since 0001-01-01)
    template <class B>
    static void Describe(B& t) {
      t.Field("Identifier", &LevelData::Identifier);
      t.Field("Completed", &LevelData::Completed);
      t.Field("CompletedUtcTicks", &LevelData::CompletedUtcTicks);
    }
  };

  int32_t SchemaVersion = 1;         // version of the record layout
  int32_t Revision = 0;              // + 1 at every Touch
  int64_t LastModifiedUtcTicks = 0;  // time of the last Touch, UTC ticks
  std::vector<LevelData> LevelDatas; // one entry per completed level
  std::vector<std::string> WorldFacts;  // persisted world-fact identifiers, no duplicates

  template <class B>
  static void Describe(B& t) {
    t.Field("SchemaVersion", &SaveData::SchemaVersion);
    t.Field("Revision", &SaveData::Revision);
    t.Field("LastModifiedUtcTicks", &SaveData::LastModifiedUtcTicks);
    t.Field("LevelDatas", &SaveData::LevelDatas);
    t.Field("WorldFacts", &SaveData::WorldFacts);
  }

  // Marks the level completed now; a level completed already keeps its first time.
  void CompleteLevel(const std::string& key);
  // Revision + 1, last modified = now.
  void Touch();
  // The Completed flag of the first entry with this identifier (exact match); false when none.
  bool IsCompleted(std::string_view identifier) const;
  // Appends the fact unless the list holds it already.
  void AddWorldFact(const std::string& worldFact);
  // The completed level with the latest time (the later entry on equal times); "" when none.
  std::string GetLastCompletedLevelIdentifier() const;
  // No level entry and no fact (revision and times are not looked at).
  bool IsDefault() const;
  int CompletedLevelCount() const;

  // The union of two records: larger schema version, revision and time; levels
  // merged by identifier (completed if either is, the later time); facts of `a`
  // first. A missing side gives the other one; both missing give none.
  static std::optional<SaveData> Merge(const SaveData* a, const SaveData* b);
  static SaveData Merge(const SaveData& a, const SaveData& b);
  static void MergeLevels(SaveData& target, const SaveData& source);
  // Same facts and same completed levels; revisions, times and entries that are
  // not completed play no part. False when `other` is missing.
  bool ContentEquals(const SaveData* other) const;
  bool ContentEquals(const SaveData& other) const { return ContentEquals(&other); }
};

// The live save record, shared by reference and surviving scene loads.
class SaveDataAsset : public DataAsset {
 public:
  // The live record; until the first load, the record the asset was authored with.
  SaveData Data;
  // Raised after every change made through the asset.
  Event<> OnDataUpdate;
  // Raised after the whole record was replaced by SetData.
  Event<> OnDataReplaced;

  // Replaces the record (a missing one becomes a fresh record) and raises OnDataReplaced.
  void SetData(const SaveData* data);
  void SetData(const SaveData& data) { SetData(&data); }
  // Completes the level, touches the record and raises OnDataUpdate, always.
  void CompleteLevel(const std::string& key);
  bool IsUnlocked(std::string_view levelIdentifier) const { return Data.IsCompleted(levelIdentifier); }
  // Adds, touches and notifies, unless the record holds the fact already.
  void AddWorldFact(const std::string& worldFact);

  template <class B>
  static void Describe(B& t) {
    t.Field("Data", &SaveDataAsset::Data);
    t.Operation("CompleteLevel", &SaveDataAsset::CompleteLevel);
    t.Operation("AddWorldFact", &SaveDataAsset::AddWorldFact);
  }
};

// Copies persisted world facts between the world-fact set and a save data asset.
// Lives from construction to Dispose (or destruction), subscribed to the asset's
// OnDataReplaced in between.
class WorldFactPersistence {
 public:
  // Subscribes LoadWorldFacts to the asset's replacements, then runs it once.
  explicit WorldFactPersistence(SaveDataAsset* saveData);
  ~WorldFactPersistence() { Dispose(); }
  WorldFactPersistence(const WorldFactPersistence&) = delete;
  WorldFactPersistence& operator=(const WorldFactPersistence&) = delete;

  // Adds every fact of the record to the world-fact set, in list order.
  void LoadWorldFacts();
  // Adds every fact of the set whose identifier contains "PERSIST_" to the record.
  void SaveWorldFacts();
  void Dispose();

 private:
  Ref<SaveDataAsset> saveData_;
  Subscription replaced_;
};

// The marker of persisted world facts.
inline constexpr std::string_view kPersistFactMarker = "PERSIST_";
