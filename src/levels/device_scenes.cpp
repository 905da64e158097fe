/*
 * Waters sunflowers as hose sockets are plugged in, and holds the frog to its walk to the glade.
 * Both parts run on events: a plug-in repeats the search over the whole socket list, so no
 * progress is stored, and the frog's arrival ends the walk. Start must have looked up the frog
 * before StartContent runs.
 */
#include "levels/device_scenes.h"

#include "foundation/singleton.h"

// ---------------------------------------------------------------------------
// GardenHose

void GardenHose::OnEnable() {
  subs_.Clear();
  for (const Ref<HoseConnector>& socket : _connectedHoses)
    if (HoseConnector* s = socket.Get()) subs_ += s->OnPluggedIn.Subscribe([this] { LookForNewOpenConnector(); });
  LookForNewOpenConnector();
}

void GardenHose::LookForNewOpenConnector() {
  for (const Ref<HoseConnector>& socket : _connectedHoses) {
    HoseConnector* s = socket.Get();
    if (!s || s->IsConnected()) continue;
    s->SetParticles(true);
    TryWaterFlowers(s->GetTransform());
    return;
  }
  // Unset sockets are passed over like connected ones, so a list holding no open socket, even an
  // empty one, gets here.
  OnGardenHoseConnected.Invoke();
  WaterAllFowers();
}

void GardenHose::TryWaterFlowers(const Transform& connectionTransform) {
  float socketX = connectionTransform.Position().x;
  // The delay follows the list index, not the number of flowers reached: if only flowers 0 and 3
  // qualify, they wait 0 and 0.6 seconds.
  for (size_t i = 0; i < _sunflowers.size(); ++i)
    if (Sunflower* flower = _sunflowers[i].Get(); flower && flower->GetTransform().Position().x <= socketX)
      flower->WaterFlower(static_cast<float>(i) * kFlowerDelay);
}

void GardenHose::WaterAllFowers() {
  for (size_t i = 0; i < _sunflowers.size(); ++i)
    if (Sunflower* flower = _sunflowers[i].Get()) flower->WaterFlower(static_cast<float>(i) * kFlowerDelay);
}

// ---------------------------------------------------------------------------
// SleepingVevazuContent

void SleepingVevazuContent::CheckContent(ContentCheck& check) const {
  if (!_glade) check.Error("_glade", "is not set; the frog is never sent to sleep");
}

void SleepingVevazuContent::Start() {
  if (Referencer* r = Referencer::Instance()) _playerEventHandler = r->Get<PlayerEventHandler>();
}

void SleepingVevazuContent::StartContent() {
  if (Glade* glade = _glade.Get()) glade->Prepare();
  WaitForPlayerRoutine();
}

void SleepingVevazuContent::WaitForPlayerRoutine() {
  PlayerEventHandler* frog = _playerEventHandler.Get();
  Glade* glade = _glade.Get();
  if (!frog || !glade) return;  // a missing frog was logged by the Referencer
  frog->SetIntent(glade->GetIntent());
  frog->LockIntent(true);
  arrival_ = frog->OnDestinationReached.Subscribe([this] { UnlockPlayerIntent(); });
}

void SleepingVevazuContent::UnlockPlayerIntent() {
  // Dropped first, so that a later arrival cannot clear a lock set for another purpose.
  arrival_.Reset();
  if (PlayerEventHandler* frog = _playerEventHandler.Get()) frog->LockIntent(false);
  Owner().SetActive(false);
}
