#pragma once
// A game fixture with a temporary data folder and cloud, the persistence types
// registered, and the platform services stand-in pumped by the engine.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/foundation.h"
#include "persistence/persistence.h"
#include "platform/device/device.h"
#include "platform/services/services.h"
#include "platform/storage/storage.h"
#include "support/temp_folder.h"
#include "support/game_test.h"

// A fixed key and vector for tests (the game's own come from content/settings/storage.json).
inline constexpr const char* kTestKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
inline constexpr const char* kTestIv = "oKGio6SlpqeoqaqrrK2urw==";

class PersistenceTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterPersistenceTypes(Registry());
    Singleton<>::Quitting = false;
    GameTest::SetUp();
    UseDevice("device-a");
    services_ = std::make_unique<PlatformServices>();
    GetEngine().AddSystem(services_.get());
  }
  void TearDown() override {
    GetEngine().RemoveSystem(services_.get());
    GameTest::TearDown();
    services_.reset();
    SetBeforeRenameHookForTests(nullptr);
    Storage::Configure({});
    Device::Reset();
    Singleton<>::Quitting = false;
  }

  // Points the data folder at <temp>/<name>; the cloud stays <temp>/pondwander-cloud.
  void UseDevice(const std::string& name) {
    StorageConfig c;
    c.dataDir = temp_ / name;
    c.aesKeyBase64 = kTestKey;
    c.aesIvBase64 = kTestIv;
    Storage::Configure(c);
  }
  std::string CloudFile() const { return Storage::CloudFolder() + "/Player/pondwander/save-data"; }
  std::string LocalFile() const { return Storage::DataFolder() + "/pondwander.json"; }

  PlatformServices& Services() { return *services_; }

  // Steps frames until `done` holds (at most `maxFrames`); true when it did.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  TempFolder temp_;
  std::unique_ptr<PlatformServices> services_;
};
