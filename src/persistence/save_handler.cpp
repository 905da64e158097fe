/*
 * Moves the save record between the local file, the shared asset and the cloud slot.
 * DeserializeData comes first: it fills the asset from disk, and until it has run WriteLocal and
 * Push do nothing. Changes reported by the asset then set two dirty flags, which Update turns into
 * file writes and spaced-out pushes, while scene saves, pause and focus loss write at once. Sync
 * merges the cloud's record with the local one and sends the result to whichever side lacks
 * something. The coroutines hold a Ref to the handler and test it after waiting, since the
 * component may be gone by then.
 */
#include "persistence/save_handler.h"

#include <cstdio>

#include "persistence/account.h"

SaveHandler::SaveHandler() : _cloudService(std::make_unique<PlatformCloudSaveService>()) {}

void SaveHandler::OnEnable() {
  if (SaveDataAsset* asset = _saveDataAsset.Get()) _dataUpdated = asset->OnDataUpdate.Subscribe([this] { MarkDirty(); });
}

void SaveHandler::OnDisable() {
  _dataUpdated.Reset();
  _factPersistence.reset();
}

// The counter goes up along with the flags because a flag alone cannot tell Push that another
// change arrived while it was waiting.
void SaveHandler::MarkDirty() {
  _localDirty = true;
  _cloudDirty = true;
  ++_changeCount;
}

SaveData SaveHandler::LoadLocal() {
  loadFailed_ = false;
  try {
    std::optional<SaveData> loaded = _dataService->LoadData<SaveData>(FilePath, _encryptionEnabled);
    // No file gives an empty optional rather than an exception, so a first run gets a fresh record
    // without setting loadFailed_.
    if (loaded) return *loaded;
  } catch (const std::exception& e) {
    // The fresh record will replace the file at the next write; until then it stays
    // as it is, and that write keeps it aside (it may be readable under the old key).
    loadFailed_ = true;
    Log::Error(std::string("<b>Save</b>: local load failed, starting fresh. ") + e.what());
  }
  return SaveData{};
}

void SaveHandler::WriteLocal() {
  // Cleared before writing: a failed write waits for the next change.
  _localDirty = false;
  SaveDataAsset* asset = _saveDataAsset.Get();
  if (!asset || !read_) return;
  if (!_dataService->SaveDataKeepingUnreadable<SaveData>(FilePath, asset->Data, _encryptionEnabled, loadFailed_)) {
    Log::Error("<b>Save</b>: could not write local file!");
  } else if (Log::Tracing()) {
    std::string completed;
    for (const SaveData::LevelData& level : asset->Data.LevelDatas)
      if (level.Completed) completed.append(completed.empty() ? "" : ", ").append(level.Identifier);
    Log::Trace(std::string("Save written: revision ")
                   .append(std::to_string(asset->Data.Revision))
                   .append(", completed [")
                   .append(completed)
                   .append("]"));
  }
}

void SaveHandler::DeserializeData() {
  SaveDataAsset* asset = _saveDataAsset.Get();
  if (!asset) {
    Log::Error("SaveHandler on " + Owner().Name() + ": no save data asset configured");
    return;
  }
  SaveData record = LoadLocal();
  // Set even after a failed load, since LoadLocal then returns a fresh record; from here on
  // WriteLocal and Push may act.
  read_ = true;
  // SetData raises OnDataReplaced, not OnDataUpdate, so loading does not mark the record dirty.
  asset->SetData(record);
  _factPersistence.reset();
  _factPersistence = std::make_unique<WorldFactPersistence>(asset);
  if (_cloudEnabled) SyncWithCloudAsync();
}

void SaveHandler::SaveNow() {
  // The facts must enter the record before WriteLocal, or the file would lack those gained since
  // the last save.
  if (_factPersistence) _factPersistence->SaveWorldFacts();
  WriteLocal();
}

void SaveHandler::SaveScene() {
  SaveNow();
  if (_cloudDirty) PushToCloudAsync();
}

void SaveHandler::Update() {
  // However many changes came since the last frame, the flag leads to one write.
  if (_localDirty) WriteLocal();
  // A running sync holds periodic pushes back, as it decides itself what to push after merging.
  // _lastCloudPush starts at -999, so the first push need not wait: 5 s after start, 5 + 999 is
  // already above a cooldown of 20.
  if (_cloudDirty && !_syncInFlight && !_pushInFlight &&
      Time::RealtimeSinceStartup() - _lastCloudPush >= _cloudPushCooldown)
    PushToCloudAsync();
}

void SaveHandler::OnApplicationPause(bool paused) {
  if (!paused) return;
  // Writes even when nothing is marked dirty, because SaveNow may first add facts to the record.
  SaveNow();
  if (_cloudDirty && !_syncInFlight) PushToCloudAsync();
}

void SaveHandler::OnApplicationFocus(bool focused) {
  if (focused) return;
  SaveNow();
  if (_cloudDirty && !_syncInFlight) PushToCloudAsync();
}

std::string SaveHandler::GetLastCompletedLevelIdentifier() const {
  SaveData* r = Record();
  return r ? r->GetLastCompletedLevelIdentifier() : std::string();
}

// Only the file goes; the record in the asset stays, so the next WriteLocal creates the file
// again.
void SaveHandler::ClearData() {
  std::string error;
  if (!DeleteFileIfExists(JsonDataService::FullPath(FilePath), &error)) Log::Error("<b>Save</b>: " + error);
}

std::string SaveHandler::Serialize(const SaveData& data) { return ToJson(data); }

std::optional<SaveData> SaveHandler::Deserialize(const std::optional<std::string>& payload) {
  // An empty result makes Sync neither merge nor push, so it leaves both sides as they are.
  if (!payload || payload->empty()) return std::nullopt;
  try {
    return FromJson<SaveData>(DecodeStoredText(*payload));
  } catch (const std::exception& e) {
    Log::Error(std::string("<b>Save</b>: could not parse cloud payload. ") + e.what());
    return std::nullopt;
  }
}

std::string SaveHandler::PushDescription(int completedLevels, const LocalDateTime& now) {
  char when[32];
  // Zero padding keeps the time at 16 characters, which fits the buffer with its terminator: hour
  // 9 and minute 5 give "09:05".
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", now.year, now.month, now.day, now.hour, now.minute);
  return std::to_string(completedLevels) + " levels - " + when;
}

Future<CloudLoadResult> SaveHandler::WithTimeout(Future<CloudLoadResult> task, float seconds) {
  PlatformServices* services = PlatformServices::Current();
  // Without platform services there is no timer, so the read is returned with no time limit.
  if (!services) return task;
  Promise<CloudLoadResult> first;
  task.OnDone([first, task]() mutable {
    if (task.Failed()) first.SetError(task.Error());
    else first.SetValue(task.Get());
  });
  // The read is not cancelled: whichever comes second finds the promise settled.
  services->DelayRealtime(seconds).OnDone([first]() mutable { first.SetValue(CloudLoadResult::Failed()); });
  return first.GetFuture();
}

Future<void> SaveHandler::PushToCloudAsync() {
  if (_pushInFlight) return *_pushInFlight;
  Future<void> f = Push();
  // A push that has already ended, for example because the cloud is disabled, is returned without
  // being recorded as in flight.
  if (!f.IsDone()) {
    _pushInFlight = f;
    Ref<SaveHandler> self(this);
    f.OnDone([self] {
      if (self) self->_pushInFlight.reset();
    });
  }
  return f;
}

Task<void> SaveHandler::Push() {
  if (!read_ || !_cloudEnabled || !_cloudService || !_cloudService->IsAvailable()) co_return;
  SaveData* record = Record();
  if (!record) co_return;
  // Taken together with the payload, before the wait. If it is 5 here and a change makes it 6
  // during the upload, _cloudDirty stays set and a later push carries that change.
  const uint64_t pushedChange = _changeCount;
  std::string payload = Serialize(*record);
  std::string description = PushDescription(record->CompletedLevelCount(), Time::LocalNow());
  Ref<SaveHandler> self(this);
  bool ok = co_await _cloudService->SaveAsync(std::move(payload), std::move(description));
  if (!self || !ok) co_return;
  // A change made while the push ran is not in the cloud yet: it stays cloud-dirty.
  if (_changeCount == pushedChange) _cloudDirty = false;
  _lastCloudPush = static_cast<float>(Time::RealtimeSinceStartup());
}

Future<void> SaveHandler::SyncWithCloudAsync() { return Sync(); }

Task<void> SaveHandler::Sync() {
  Ref<SaveHandler> self(this);
  PlatformAccountService* accounts = PlatformAccountService::Instance();
  if (!accounts) co_return;
  Future<void> init = accounts->WaitForInitializationAsync();
  if (!init.Valid()) co_return;
  try {
    co_await init;
  } catch (...) {
    co_return;  // the platform layer failed: no synchronisation this run
  }
  // Several syncs can wait for the initialisation together; the first to get here sets the flag
  // and the others leave. Nothing suspends between the test and the assignment.
  if (!self || _syncInFlight) co_return;
  _syncInFlight = true;
  try {
    if (_cloudService && _cloudService->IsAvailable()) {
      CloudLoadResult result = co_await WithTimeout(_cloudService->LoadAsync(), _cloudTimeoutSeconds);
      if (!self) co_return;
      if (result.Status == CloudLoadStatus::Failed) {
        Log::Warning("<b>Save</b>: cloud read failed, keeping local data and not pushing.");
      } else if (result.Status == CloudLoadStatus::NotFound) {
        SaveData* local = Record();
        // An empty record is not worth a cloud entry, so nothing is pushed for a player without
        // progress.
        if (local && !local->IsDefault()) {
          // A push under way carries an older record: wait for it, then push ours.
          while (self && _pushInFlight) co_await Future<void>(*_pushInFlight);
          if (self) co_await PushToCloudAsync();
        }
      } else if (std::optional<SaveData> cloud = Deserialize(result.Payload)) {
        SaveData* local = Record();
        if (local) {
          SaveData merged = SaveData::Merge(*local, *cloud);
          // Each side is updated only if the union holds more than it does. With level 1 done
          // locally and levels 1 and 2 in the cloud, the union differs from the local record
          // alone: it is stored and written, but not pushed.
          bool sameAsLocal = merged.ContentEquals(*local);
          bool sameAsCloud = merged.ContentEquals(*cloud);
          if (!sameAsLocal) {
            // The merge keeps the larger revision and Touch adds one, so 4 and 7 give 8, above
            // both sources.
            merged.Touch();
            _saveDataAsset->SetData(merged);
            // SetData does not mark the record dirty, so Update would not write it; the file is
            // written here instead.
            WriteLocal();
          }
          if (!sameAsCloud) {
            while (self && _pushInFlight) co_await Future<void>(*_pushInFlight);
            if (self) co_await PushToCloudAsync();
          }
        }
      }
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("<b>Save</b>: cloud sync failed. ") + e.what());
  }
  // Also reached after a caught exception, so a failed sync does not block later ones.
  if (self) _syncInFlight = false;
}
