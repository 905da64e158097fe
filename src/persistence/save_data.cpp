/*
 * Keeps the player's progress, made up of completed levels and world facts, and merges or compares
 * two such records. SaveData holds the plain rules; SaveDataAsset wraps one record, stamps each
 * change with Touch and raises events. WorldFactPersistence links the asset to the running game's
 * WorldFacts: it loads facts at construction and whenever the record is replaced, and copies
 * marked facts back when SaveWorldFacts is called.
 */
#include "persistence/save_data.h"

#include <algorithm>

#include "foundation/world_facts.h"

void SaveData::CompleteLevel(const std::string& key) {
  const int64_t now = Time::UtcNowTicks();
  for (auto& level : LevelDatas) {
    if (level.Identifier != key) continue;
    // The first completion time is kept, so replaying a level does not make it the last completed
    // one.
    if (level.Completed) return;
    level = LevelData{level.Identifier, true, now};
    return;
  }
  LevelDatas.push_back(LevelData{key, true, now});
}

// The methods that change a SaveData do not call this themselves; SaveDataAsset does, which lets
// Merge add facts without raising the revision.
void SaveData::Touch() {
  ++Revision;
  LastModifiedUtcTicks = Time::UtcNowTicks();
}

bool SaveData::IsCompleted(std::string_view identifier) const {
  for (const auto& level : LevelDatas)
    if (level.Identifier == identifier) return level.Completed;
  return false;
}

void SaveData::AddWorldFact(const std::string& worldFact) {
  if (std::find(WorldFacts.begin(), WorldFacts.end(), worldFact) == WorldFacts.end()) WorldFacts.push_back(worldFact);
}

std::string SaveData::GetLastCompletedLevelIdentifier() const {
  std::string best;
  int64_t bestTime = -1;
  for (const auto& level : LevelDatas) {
    // Starting from -1 lets a completed level with time 0 qualify, and >= gives ties to the later
    // entry: times 5, 9, 9 select the third. With no completed level the result is empty.
    if (level.Completed && level.CompletedUtcTicks >= bestTime) {
      best = level.Identifier;
      bestTime = level.CompletedUtcTicks;
    }
  }
  return best;
}

// Judges by content alone; revision and modification time are ignored.
bool SaveData::IsDefault() const { return LevelDatas.empty() && WorldFacts.empty(); }

int SaveData::CompletedLevelCount() const {
  return static_cast<int>(std::count_if(LevelDatas.begin(), LevelDatas.end(), [](auto& l) { return l.Completed; }));
}

std::optional<SaveData> SaveData::Merge(const SaveData* a, const SaveData* b) {
  if (!a && !b) return std::nullopt;
  if (!a) return *b;
  if (!b) return *a;
  return Merge(*a, *b);
}

// A union in which no progress from either side is lost. Header values take the larger side, so
// revisions 4 and 7 give 7, not 8. Entries of a come first, which matters for ties in
// GetLastCompletedLevelIdentifier.
SaveData SaveData::Merge(const SaveData& a, const SaveData& b) {
  SaveData result;
  result.SchemaVersion = std::max(a.SchemaVersion, b.SchemaVersion);
  result.Revision = std::max(a.Revision, b.Revision);
  result.LastModifiedUtcTicks = std::max(a.LastModifiedUtcTicks, b.LastModifiedUtcTicks);
  MergeLevels(result, a);
  MergeLevels(result, b);
  for (const auto& f : a.WorldFacts) result.AddWorldFact(f);
  for (const auto& f : b.WorldFacts) result.AddWorldFact(f);
  return result;
}

// Completion on either side wins, with the later time: {false, 0} and {true, 120} give {true,
// 120}, and completions at 100 and 120 give 120.
void SaveData::MergeLevels(SaveData& target, const SaveData& source) {
  for (const auto& entry : source.LevelDatas) {
    auto it = std::find_if(target.LevelDatas.begin(), target.LevelDatas.end(),
                           [&](const LevelData& l) { return l.Identifier == entry.Identifier; });
    if (it == target.LevelDatas.end()) {
      target.LevelDatas.push_back(entry);
      continue;
    }
    *it = LevelData{it->Identifier, it->Completed || entry.Completed,
                    std::max(it->CompletedUtcTicks, entry.CompletedUtcTicks)};
  }
}

// Compares facts and completed levels regardless of order, ignoring revision, times and unfinished
// levels. Equal counts make the one-way search sufficient as long as neither record holds
// duplicates: completed levels 1, 2 against 1, 3 pass the count but fail on 2.
bool SaveData::ContentEquals(const SaveData* other) const {
  if (!other) return false;
  if (WorldFacts.size() != other->WorldFacts.size()) return false;
  if (CompletedLevelCount() != other->CompletedLevelCount()) return false;
  for (const auto& f : WorldFacts)
    if (std::find(other->WorldFacts.begin(), other->WorldFacts.end(), f) == other->WorldFacts.end()) return false;
  for (const auto& level : LevelDatas) {
    if (!level.Completed) continue;
    bool found = std::any_of(other->LevelDatas.begin(), other->LevelDatas.end(), [&](const LevelData& o) {
      return o.Identifier == level.Identifier && o.Completed;
    });
    if (!found) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

void SaveDataAsset::SetData(const SaveData* data) {
  // Null resets to an empty record. Touch is not called, so a loaded record keeps its own revision
  // and time.
  Data = data ? *data : SaveData{};
  OnDataReplaced.Raise();
}

void SaveDataAsset::CompleteLevel(const std::string& key) {
  Data.CompleteLevel(key);
  Data.Touch();
  OnDataUpdate.Raise();
}

void SaveDataAsset::AddWorldFact(const std::string& worldFact) {
  // Checked here as well because SaveData::AddWorldFact does not report a duplicate; without it a
  // known fact would still raise the revision and notify listeners.
  if (std::find(Data.WorldFacts.begin(), Data.WorldFacts.end(), worldFact) != Data.WorldFacts.end()) return;
  Data.AddWorldFact(worldFact);
  Data.Touch();
  OnDataUpdate.Raise();
}

// ---------------------------------------------------------------------------

WorldFactPersistence::WorldFactPersistence(SaveDataAsset* saveData) : saveData_(saveData) {
  if (saveData) replaced_ = saveData->OnDataReplaced.Subscribe([this] { LoadWorldFacts(); });
  LoadWorldFacts();
}

void WorldFactPersistence::LoadWorldFacts() {
  SaveDataAsset* asset = saveData_.Get();
  if (!asset) return;
  // Copy: adding a fact may notify listeners that change the record.
  std::vector<std::string> facts = asset->Data.WorldFacts;
  // Only adds, so facts of the running game that the new record lacks are not removed here.
  for (const auto& fact : facts) WorldFacts::Add(fact);
}

void WorldFactPersistence::SaveWorldFacts() {
  SaveDataAsset* asset = saveData_.Get();
  if (!asset) return;
  // Collected first because AddWorldFact raises OnDataUpdate, and its listeners should not run in
  // the middle of the loop over the facts.
  std::vector<std::string> persisted;
  for (const auto& fact : WorldFacts::All())
    if (std::string_view(fact).find(kPersistFactMarker) != std::string_view::npos) persisted.push_back(fact);
  for (const auto& fact : persisted) asset->AddWorldFact(fact);
}

// The subscribed callback captures this, so it must be released before the object goes away. Later
// replacements then no longer reload facts here.
void WorldFactPersistence::Dispose() { replaced_.Reset(); }
