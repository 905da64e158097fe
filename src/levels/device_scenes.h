#pragma once
// One-off scenes built on the level devices: the garden hose that waters the
// sunflowers as its sockets are plugged in (GardenHose), and the frog's walk to
// its sleeping glade at a level's start (SleepingVevazuContent).

#include <vector>

#include "characters/command_facade.h"
#include "levels/level_devices.h"
#include "levels/one_off_scenes.h"
#include "platform/content/content.h"
#include "platform/core/core.h"

// Follows the hose's sockets in hose order: the first open one shows its
// particles and waters every flower left of it (at most its x); once every socket
// is connected, `OnGardenHoseConnected` fires and every flower is watered. Flower
// i is watered with a delay of 0.2 × i seconds; each flower only once.
class GardenHose : public Component {
 public:
  std::vector<Ref<HoseConnector>> _connectedHoses;  // the sockets, in hose order
  std::vector<Ref<Sunflower>> _sunflowers;
  ConfiguredEvent<> OnGardenHoseConnected;

  static constexpr float kFlowerDelay = 0.2f;  // seconds between two flowers by index

  template <class B>
  static void Describe(B& t) {
    t.Field("_connectedHoses", &GardenHose::_connectedHoses);
    t.Field("_sunflowers", &GardenHose::_sunflowers);
    t.Field("OnGardenHoseConnected", &GardenHose::OnGardenHoseConnected);
    t.Operation("LookForNewOpenConnector", &GardenHose::LookForNewOpenConnector);
  }

  // The first socket not connected gets its particles and waters the flowers up
  // to it; with none open, the hose is connected and waters all.
  void LookForNewOpenConnector();

  // Listens to every socket's plug-in, then looks once.
  void OnEnable() override;
  void OnDisable() override { subs_.Clear(); }

 private:
  void TryWaterFlowers(const Transform& connectionTransform);
  void WaterAllFowers();
  SubscriptionSet subs_;
};

// Sends the frog to the glade: StartContent prepares the glade and gives the frog
// its intent with the intent lock set, so nothing redirects it; at the frog's
// first arrival the lock is cleared and this object switches itself off.
class SleepingVevazuContent : public Component {
 public:
  Ref<Glade> _glade;

  template <class B>
  static void Describe(B& t) {
    t.Field("_glade", &SleepingVevazuContent::_glade);
    t.Operation("StartContent", &SleepingVevazuContent::StartContent);
    t.Operation("WaitForPlayerRoutine", &SleepingVevazuContent::WaitForPlayerRoutine);
    t.Check(&SleepingVevazuContent::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void StartContent();
  // The frog gets the glade's intent, locked, until its next arrival.
  void WaitForPlayerRoutine();

  void Start() override;

 private:
  void UnlockPlayerIntent();
  Ref<PlayerEventHandler> _playerEventHandler;
  Subscription arrival_;
};
