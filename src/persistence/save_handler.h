#pragma once
// The save handler: reads the local save file into the save data asset, writes
// it after changes and at pause, focus loss and scene changes, and keeps the
// cloud slot in step (a synchronisation after every read, periodic pushes).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/singleton.h"
#include "persistence/cloud_save.h"
#include "persistence/data_service.h"
#include "persistence/save_data.h"

class SaveHandler : public Component {
 public:
  // Relative path of the local save file in the data folder.
  static constexpr const char* FilePath = "/pondwander.json";

  Ref<SaveDataAsset> _saveDataAsset;   // the save data asset
  bool _encryptionEnabled = true;      // local file in the encrypted form
  bool _cloudEnabled = true;           // cloud synchronisation and pushes
  float _cloudTimeoutSeconds = 10;     // real seconds a cloud read may take
  float _cloudPushCooldown = 20;       // real seconds from the last successful push to the next periodic one

  std::unique_ptr<IDataService> _dataService = std::make_unique<JsonDataService>();
  std::unique_ptr<ICloudSaveService> _cloudService;  // a PlatformCloudSaveService unless replaced
  std::unique_ptr<WorldFactPersistence> _factPersistence;
  bool _localDirty = false;    // changed since the local file was last written
  bool _cloudDirty = false;    // changed since the last successful push
  float _lastCloudPush = -999; // real time of the last successful push
  bool _syncInFlight = false;  // a synchronisation is between its start and its end

  SaveHandler();

  // Reads the local file into the asset, rebuilds the world-fact bridge and
  // starts a synchronisation (without waiting for it).
  void DeserializeData();
  // Persisted facts into the record, local file written, push when cloud-dirty.
  void SaveScene();
  std::string GetLastCompletedLevelIdentifier() const;
  void ToggleEncryption(bool EncryptionEnabled) { _encryptionEnabled = EncryptionEnabled; }
  // Deletes the local save file if it exists.
  void ClearData();

  void MarkDirty();
  SaveData LoadLocal();
  void WriteLocal();
  Future<void> SyncWithCloudAsync();
  // Starts a push unless one is under way (then it returns that one).
  Future<void> PushToCloudAsync();
  static std::string Serialize(const SaveData& data);
  static std::optional<SaveData> Deserialize(const std::optional<std::string>& payload);
  // The read's result, or Failed when `seconds` of real time pass first (the late result is ignored).
  static Future<CloudLoadResult> WithTimeout(Future<CloudLoadResult> task, float seconds);
  // "{0} levels - {1:yyyy-MM-dd HH:mm}" with the completed levels and the local time.
  static std::string PushDescription(int completedLevels, const LocalDateTime& now);
  bool PushInFlight() const { return _pushInFlight.has_value(); }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_saveDataAsset", &SaveHandler::_saveDataAsset);
    t.Field("_encryptionEnabled", &SaveHandler::_encryptionEnabled);
    t.Field("_cloudEnabled", &SaveHandler::_cloudEnabled);
    t.Field("_cloudTimeoutSeconds", &SaveHandler::_cloudTimeoutSeconds);
    t.Field("_cloudPushCooldown", &SaveHandler::_cloudPushCooldown);
    t.Operation("ToggleEncryption", &SaveHandler::ToggleEncryption);
    t.Operation("ClearData", &SaveHandler::ClearData);
    t.Operation("SaveScene", &SaveHandler::SaveScene);
    t.Operation("DeserializeData", &SaveHandler::DeserializeData);
  }

 private:
  Task<void> Sync();
  Task<void> Push();
  void SaveNow();
  SaveData* Record() const { return _saveDataAsset ? &_saveDataAsset->Data : nullptr; }

  Subscription _dataUpdated;
  // Nothing is written or pushed before the file was read once: until then the
  // asset holds no record of the player's, and writing it would replace their save.
  bool read_ = false;
  // The last read failed: the file is kept aside before the next write replaces it.
  bool loadFailed_ = false;
  // One push at a time; the change count tells whether the record changed while it ran.
  std::optional<Future<void>> _pushInFlight;
  uint64_t _changeCount = 0;
};

// Registers the save handler of its scene object with the service registry.
class RegisterSaveHandler : public ReferenceRegister<SaveHandler> {};
