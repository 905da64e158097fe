/*
 * Moves water lines and lets the pond's pieces react to them in two ways. Finishing an animated
 * change raises OnWaterHeightReached, on which the world fact and the phases of the pond finale
 * depend, while the floating garbage and the finale's threshold wait read Waterline() as it
 * stands, so they also see heights on the way and immediate changes. The finale and the changes of
 * a line are routines spread over frames; the drain sequence waits for the frog's arrival event
 * instead, and the link sampling for a mesh swap. Event listeners are kept as subscriptions, whose
 * reset ends the listening.
 */
#include "levels/water_level.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {
// Goes through a stream for short text: -1.3 reads "-1.3", where std::to_string would give
// "-1.300000".
std::string HeightText(float height) {
  std::ostringstream s;
  s << height;
  return s.str();
}

// Errors for unset entries of a list of references.
template <class T>
void CheckEntries(ContentCheck& check, const char* field, const std::vector<Ref<T>>& list) {
  // Entry numbers count from 0, and an empty list reports nothing.
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i]) check.Error(field, std::string("entry ").append(std::to_string(i)).append(" is not set"));
}
}  // namespace

// ---------------------------------------------------------------------------
// WaterheightController

void WaterheightController::CheckContent(ContentCheck& check) const {
  if (_speed <= 0)
    check.Error("_speed", std::string("is ").append(HeightText(_speed)).append("; animated changes would never arrive, so they arrive at once"));
  if (!_setWaterVevazuNotes) check.Warning("_setWaterVevazuNotes", "is not set; the notes never show this line");
}

// Set on the first activation so that the line reads right to components that
// start before this one; handed to the shader when the controller first runs.
void WaterheightController::Awake() { _waterline = _initialWaterLine; }

// Passes on the current line, not `_initialWaterLine`, so a height set between Awake and Start is
// kept.
void WaterheightController::Start() { Apply(_waterline); }

void WaterheightController::SetNewWaterline(float heigth) { StartRoutine(AnimateWaterline(heigth)); }

void WaterheightController::SetNewWaterlineImmediately(float height) { Apply(height); }

// Interpolates from the height at the start of the change, with `progress` as the share of the
// distance covered. From -1.3 to -0.8 at speed 0.1 the distance is 0.5, so a frame of 0.02 s adds
// 0.004 and the change takes about 5 s.
Routine WaterheightController::AnimateWaterline(float height) {
  const float start = _waterline;
  const float distance = std::fabs(height - start);
  // Must come before the loop: with no distance to cover, the division by `distance` would be a
  // division by zero. Listeners still get their arrival.
  if (height == start) {
    Arrive(height);
    co_return;
  }
  // Written as a negation so that a NaN speed also ends here; with it `progress` would become NaN.
  if (!(_speed > 0)) {
    reported_.Warning(*this, "_speed",
                      std::string("_speed is ").append(HeightText(_speed)).append("; the line is set to its new height at once"));
    Arrive(height);
    co_return;
  }
  float progress = 0;
  do {
    progress += Time::DeltaTime() * _speed / distance;
    // The clamp keeps a long frame from carrying the line past its goal: a `progress` of 1.2 gives
    // exactly the full distance.
    Apply(start + (height - start) * std::clamp(progress, 0.0f, 1.0f));
    co_await WaitForEndOfFrame{};
  } while (progress <= 1);
  // The interpolated end can differ from `height` by rounding, so the requested value itself is
  // set and reported. PondFiller::RunPhase compares it for equality and relies on this.
  Arrive(height);
}

void WaterheightController::Apply(float height) {
  _waterline = height;
  if (SetWaterVevazuNotes* shader = _setWaterVevazuNotes.Get()) shader->UpdateWaterHeight(height);
}

// The line and the shader are brought up to date before the event, so a listener that reads
// Waterline() finds the height it was told.
void WaterheightController::Arrive(float height) {
  Apply(height);
  if (Log::Tracing()) Log::Trace(std::string("Water line reached: ").append(Owner().Name()).append(" (").append(HeightText(height)).append(")"));
  OnWaterHeightReached.Raise(height);
}

// ---------------------------------------------------------------------------
// ApplyWaterheightChange

void ApplyWaterheightChange::CheckContent(ContentCheck& check) const {
  if (!_waterheightController) check.Error("_waterheightController", "is not set; the change moves no line");
}

void ApplyWaterheightChange::ApplyChange() {
  WaterheightController* line = _waterheightController.Get();
  if (!line) {
    reported_.Error(*this, "_waterheightController", "_waterheightController is not set; no line moves");
    return;
  }
  line->SetNewWaterline(_newHeight);
}

// ---------------------------------------------------------------------------
// AddWorldFactByWaterheight

void AddWorldFactByWaterheight::CheckContent(ContentCheck& check) const {
  if (!_controller) check.Error("_controller", "is not set; the fact is never added");
}

// Hears arrivals from now on; a line that already stands high enough adds no fact until its next
// animated change arrives.
void AddWorldFactByWaterheight::OnEnable() {
  reached_.Reset();
  WaterheightController* line = _controller.Get();
  if (!line) {
    reported_.Error(*this, "_controller", std::string("_controller is not set; '").append(fact).append("' is never added"));
    return;
  }
  reached_ = line->OnWaterHeightReached.Subscribe([this](float height) { CheckHeightReached(height); });
}

void AddWorldFactByWaterheight::OnDisable() { reached_.Reset(); }

// The limit is inclusive. An arrival below it leaves the subscription in place, so a later, higher
// one can still add the fact.
void AddWorldFactByWaterheight::CheckHeightReached(float waterheight) {
  if (waterheight >= _minimumHeight) Invoke();
}

// ---------------------------------------------------------------------------
// FloatingGarbage

void FloatingGarbage::CheckContent(ContentCheck& check) const {
  if (!_waterHeightController) check.Error("_waterHeightController", "is not set; the garbage never floats");
  if (!_sprite) check.Error("_sprite", "is not set; nothing floats");
}

void FloatingGarbage::Awake() {
  _offset = Random::Range(0.0f, 2 * Maths::Pi);
  // Update writes all three local coordinates, so the sprite's own z is remembered here to be put
  // back every frame.
  if (SpriteRenderer* sprite = _sprite.Get()) _zOffset = sprite->GetTransform().LocalPosition().z;
}

void FloatingGarbage::Update() {
  WaterheightController* line = _waterHeightController.Get();
  SpriteRenderer* sprite = _sprite.Get();
  if (!line || !sprite) {
    reported_.Error(*this, "missing", std::string(line ? "_sprite" : "_waterHeightController") +
                                          " is not set; the garbage stops floating");
    SetEnabled(false);
    return;
  }
  const float waterline = line->Waterline();
  // Turns the world height of the line into this object's frame: for an unrotated, unscaled object
  // at y = 2, a line at -1.3 gives -3.3.
  const float atLine = GetTransform().InverseTransformPoint({0, waterline, 0}).y;
  // The offset shifts the time, so pieces with different offsets move out of step. With the
  // default speeds of 2 and 1, the sideways sway repeats about every 3.14 s and the bob about
  // every 6.28 s.
  const float phase = static_cast<float>(Time::GameTime() + _offset);
  sprite->GetTransform().SetLocalPosition(
      {_xWidth * std::sin(phase * _xSpeed), atLine + _yWidth * std::sin(phase * _ySpeed), _zOffset});
  // Tested after the sprite has been placed, so that it comes to rest by the last line height
  // read. Nothing here switches the component on again if the water rises later.
  if (waterline <= _floorHeight) SetEnabled(false);
}

// ---------------------------------------------------------------------------
// PondFiller

void PondFiller::CheckContent(ContentCheck& check) const {
  CheckEntries(check, "_controllers", _controllers);
  if (!_hoehleWaterline) check.Error("_hoehleWaterline", "is not set; the cave's line is not drained for the finale");
  if (!_lowerRow) check.Error("_lowerRow", "is not set; the lower row is never revealed");
  if (!_middleRow) check.Error("_middleRow", "is not set; the finale reveals nothing before its event");
}

void PondFiller::Start() { threshold_ = StartRoutine(ThresholdRoutine()); }

bool PondFiller::HasLines() const {
  return std::any_of(_controllers.begin(), _controllers.end(), [](const auto& c) { return static_cast<bool>(c); });
}

// Unset entries are passed over, and a line at exactly -1.5 counts as high enough.
bool PondFiller::AllAboveThreshold() const {
  for (const auto& c : _controllers)
    if (const WaterheightController* line = c.Get(); line && line->Waterline() < kThreshold) return false;
  return true;
}

float PondFiller::GetMaxHeight() const {
  // Lines usually lie below zero, so the search cannot start from 0: heights of -1.3 and -2 must
  // give -1.3.
  float highest = -std::numeric_limits<float>::infinity();
  for (const auto& c : _controllers)
    if (const WaterheightController* line = c.Get()) highest = std::max(highest, line->Waterline());
  return highest;
}

Routine PondFiller::ThresholdRoutine() {
  // When the lines already stand high enough, as at the default initial height of -1.3, the row is
  // revealed without any wait.
  if (!AllAboveThreshold()) {
    WaitUntil aboveThreshold{[this] { return AllAboveThreshold(); }};
    co_await aboveThreshold;
  }
  if (SwapNotes* row = _lowerRow.Get()) row->SwapAllNotes(nullptr);
  else reported_.Error(*this, "_lowerRow", "_lowerRow is not set; the lower row is not revealed");
}

void PondFiller::FillPond() {
  // Without a set line GetMaxHeight would return -infinity as the first phase's target.
  if (!HasLines()) return;
  if (WaterheightController* cave = _hoehleWaterline.Get()) cave->SetNewWaterlineImmediately(kDrainedCave);
  else reported_.Error(*this, "_hoehleWaterline", "_hoehleWaterline is not set; the cave's line stays");
  StartRoutine(FillRoutine());
}

Routine PondFiller::FillRoutine() {
  // The highest line is read once, before any line moves, and stays the target of the whole phase.
  // The second phase then starts from level lines.
  co_await RunPhase(GetMaxHeight());
  co_await RunPhase(_filledPondHeight);
  OnFillComplete();
}

// Counts the lines still under way and ends at zero. With lines at -1.4, -1.0 and -1.2, a target
// of -1.0 and speed 0.1, the second reports at once, the third after about 2 s and the first after
// about 4 s, which ends the phase.
Routine PondFiller::RunPhase(float target) {
  // A line counts once, on its first report of this phase's height: a report of
  // an earlier change still running on it (to another height) must neither end
  // the phase early nor count the line twice.
  std::vector<char> arrived(_controllers.size(), 0);
  int waiting = 0;
  SubscriptionSet reports;  // declared after what its handlers touch, so it goes first
  for (size_t i = 0; i < _controllers.size(); ++i) {
    WaterheightController* line = _controllers[i].Get();
    if (!line) continue;
    // Counting and subscribing come before the change is started, because a line already at
    // `target` reports inside SetNewWaterline; its report would otherwise be missed and the phase
    // would wait forever.
    ++waiting;
    reports += line->OnWaterHeightReached.Subscribe([&arrived, &waiting, i, target](float height) {
      if (height != target || arrived[i]) return;
      arrived[i] = 1;
      --waiting;
    });
    line->SetNewWaterline(target);
  }
  if (waiting > 0) {
    WaitUntil allArrived{[&waiting] { return waiting == 0; }};
    co_await allArrived;
  }
  reports.Clear();
}

void PondFiller::OnFillComplete() {
  SwapNotes* row = _middleRow.Get();
  if (!row) {
    reported_.Error(*this, "_middleRow", "_middleRow is not set; the finale ends without its reveal");
    _finishedEvent.Invoke();
    return;
  }
  // The reveal calls back later, when this component may be gone, so the callback holds a Ref and
  // checks it instead of capturing `this`.
  Ref<PondFiller> self(this);
  row->SwapAllNotes([self] {
    if (PondFiller* filler = self.Get()) filler->_finishedEvent.Invoke();
  });
}

// ---------------------------------------------------------------------------
// WaterDrainController

void WaterDrainController::CheckContent(ContentCheck& check) const {
  if (!_playerEventHandler) check.Error("_playerEventHandler", "is not set; the drain cannot start");
  if (!_movementAction) check.Error("_movementAction", "is not set; the frog makes no move and the drain never ends");
  if (!_navMeshUpdater) check.Error("_navMeshUpdater", "is not set; the final navigation mesh is never installed");
  if (!_finalNavMesh) check.Error("_finalNavMesh", "is not set; the drain would leave the level without a mesh");
  CheckEntries(check, "_links", _links);
}

void WaterDrainController::StartDraining() {
  PlayerEventHandler* frog = _playerEventHandler.Get();
  if (!frog || !_movementAction) {
    reported_.Error(*this, "start", std::string(frog ? "_movementAction" : "_playerEventHandler") +
                                        " is not set; the drain does not start");
    return;
  }
  frog->SetIntent(_movementAction.Get());
  frog->AllowInput(false);
  arrival_ = frog->OnDestinationReached.Subscribe([this] { Backup(); });
}

void WaterDrainController::Backup() {
  // Ends the listening first, so the frog's later arrivals do not come back here.
  arrival_.Reset();
  VevazuArrived();
}

void WaterDrainController::VevazuArrived() {
  if (_contentFinished) return;
  // Set before the work, so a repeated call, whether from the arrival or from a configured event,
  // changes nothing.
  _contentFinished = true;
  for (const auto& l : _links)
    if (NavMeshLink* link = l.Get()) {
      // Both are needed: the link's object may be inactive and the link component itself disabled.
      link->Owner().SetActive(true);
      link->SetEnabled(true);
    }
  if (NavMeshUpdater* updater = _navMeshUpdater.Get()) {
    updater->AddLinksToList(_links);
    updater->UpdateNavMesh(_finalNavMesh.Get());
  } else {
    reported_.Error(*this, "_navMeshUpdater", "_navMeshUpdater is not set; the mesh stays as it is");
  }
  if (PlayerEventHandler* frog = _playerEventHandler.Get()) {
    // Outside the updater's branch, so input returns even when no mesh could be installed. The
    // warp follows UpdateNavMesh because it is meant to place the frog on the new mesh.
    frog->AllowInput(true);
    frog->WarpInPlace();
  }
}

// ---------------------------------------------------------------------------
// BlockedWaterPipe

void BlockedWaterPipe::CheckContent(ContentCheck& check) const {
  if (!_waterParticles) check.Error("_waterParticles", "is not set; the pipe never trickles");
  if (!_waterParticlesFull) check.Error("_waterParticlesFull", "is not set; the pipe never flows");
}

void BlockedWaterPipe::Start() {
  for (const auto* p : {&_waterParticles, &_waterParticlesFull})
    if (ParticleSystem* particles = p->Get()) particles->Owner().SetActive(false);
}

void BlockedWaterPipe::FirstWiggle() {
  if (ParticleSystem* trickle = _waterParticles.Get()) {
    trickle->Owner().SetActive(true);
    trickle->Play();
  }
}

void BlockedWaterPipe::Falling() {
  if (ParticleSystem* trickle = _waterParticles.Get()) trickle->Stop();
  if (ParticleSystem* full = _waterParticlesFull.Get()) {
    full->Owner().SetActive(true);
    full->Play();
  }
}

// ---------------------------------------------------------------------------
// FrightenedFish

void FrightenedFish::SetFrightened(bool isFrightened) { SetOnActive("frightened", isFrightened); }

void FrightenedFish::SetSwimming(bool isSwimming) { SetOnActive("swimming", isSwimming); }

// The value is not remembered: an animator whose object becomes active later keeps its old state
// until the next call.
void FrightenedFish::SetOnActive(const char* parameter, bool value) {
  for (const auto& a : _animator)
    if (Animator* animator = a.Get(); animator && animator->Owner().ActiveInHierarchy())
      animator->SetBool(parameter, value);
}

// ---------------------------------------------------------------------------
// ActivateByPosition

void ActivateByPosition::CheckContent(ContentCheck& check) const {
  if (!_target) check.Error("_target", "is not set; nothing is checked");
  if (!_enable) check.Error("_enable", "is not set; nothing is shown");
}

void ActivateByPosition::Update() {
  // With `_checkRate` 4 the counter returns at 1 to 4 and checks at 5; with 0 every frame is
  // checked.
  if (++_frameCounter <= _checkRate) return;
  _frameCounter = 0;
  SceneObject* target = _target.Get();
  SceneObject* shown = _enable.Get();
  if (!target || !shown) {
    reported_.Error(*this, "missing", std::string(target ? "_enable" : "_target") + " is not set; nothing is checked");
    return;
  }
  NavMeshHit hit;
  if (!NavMesh::SamplePosition(target->GetTransform().Position(), hit, kSampleDistance, NavMesh::AllAreas)) return;
  const int water = NavMesh::GetAreaFromName("Water");
  // `hit.mask` has one bit per area, so an area index of 3 is compared as 8. A negative index
  // means there is no "Water" area; nothing then counts as water, and the shift is not evaluated.
  shown->SetActive(water < 0 || hit.mask != (1 << water));
}

// ---------------------------------------------------------------------------
// SampleOffMeshLink

void SampleOffMeshLink::CheckContent(ContentCheck& check) const {
  if (!_updater) check.Error("_updater", "is not set; no swap is heard");
}

void SampleOffMeshLink::OnEnable() {
  swapped_.Reset();
  if (NavMeshUpdater* updater = _updater.Get()) swapped_ = updater->OnSwappedNavMesh.Subscribe([this] { SampleLinks(); });
}

void SampleOffMeshLink::OnDisable() { swapped_.Reset(); }

void SampleOffMeshLink::SampleLinks() {
  NavMeshUpdater* updater = _updater.Get();
  if (!updater) return;
  // Starts again at each swap, so the count does not add up over several swaps.
  endsFound_ = 0;
  for (const auto& l : updater->GetLinks()) {
    const NavMeshLink* link = l.Get();
    if (!link) continue;
    const Transform& at = link->GetTransform();
    for (Vector3 end : {link->_startPoint, link->_endPoint}) {
      NavMeshHit hit;
      // Link ends are local to the link and are sampled in world space. Each hit adds 1, so three
      // set links give at most 6.
      endsFound_ += NavMesh::SamplePosition(at.TransformPoint(end), hit, kSampleDistance, NavMesh::AllAreas);
    }
  }
}
