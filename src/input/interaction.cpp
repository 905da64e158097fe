/*
 * Runs the tap targets and the gamepad selection with its outlines. A trigger enter leads through
 * SelectIntent to BeginHighlight, which puts an entry in _highlights and starts an asynchronous
 * load; OnOutlineLoaded completes the entry, and from then on the selection can offer its intent.
 * A release either asks the outliner to fade, whose event then leads to RemoveEntry, or marks an
 * entry that is still loading. Selection and table are separate state: a released object is
 * deselected at once while its entry lives on through the fade, and a forced outline has an entry
 * without being selected.
 */
#include "input/interaction.h"

#include <utility>
#include <vector>

namespace {
// Two destinations are the same point when their squared distance is below this.
constexpr float kSameDestination = 1e-10f;
}  // namespace

// ---------------------------------------------------------------------------
// Tap targets

void ClickAction::OnClick(CharacterEventHandler*) { _onClick.Invoke(); }

void Clickable::OnClick(CharacterEventHandler*) {
  // The event comes first, so its listeners run before this object is switched off.
  _OnClick.Invoke();
  if (_disableAfterwards) Owner().SetActive(false);
}

void IntentAction::CheckContent(ContentCheck& check) const {
  if (!_intentSource) check.Error("_intentSource", "is not set; a tap or \"Interact\" here gives no order");
}

void IntentAction::OnClick(CharacterEventHandler* character) {
  IntentSource* source = _intentSource.Get();
  if (!source) {
    // std::exchange sets the flag and returns its old value, so the warning is logged once per
    // component, not once per click.
    if (!std::exchange(warnedNoSource_, true))
      Log::Warning("IntentAction on '" + Owner().Name() + "': _intentSource is not set; the click gives no order");
    return;
  }
  if (!character) {
    // A tap while no player is registered: there is nobody to give the intent to.
    if (!std::exchange(warnedNoCharacter_, true))
      Log::Warning("IntentAction on '" + Owner().Name() + "': clicked without a character; the click gives no order");
    return;
  }
  character->SetIntent(source->GetIntent());
}

// ---------------------------------------------------------------------------
// InteractableHandler

void InteractableHandler::CheckContent(ContentCheck& check) const {
  if (!_highlightTemplate.IsSet())
    check.Error("_highlightTemplate", "is not set; selected objects get no outline and \"Interact\" does nothing");
  if (!_interactableSelector)
    check.Error("_interactableSelector", "is not set; the selector never moves ahead of the frog");
}

void InteractableHandler::Awake() {
  // Subscribed here rather than in OnEnable: OnInputDeviceChanged switches this object off, and
  // the subscription must outlast that to switch it on again.
  deviceChanged_ = InputDeviceHandler::OnInputDeviceChanged.Subscribe(
      [this](InputDeviceCategory device) { OnInputDeviceChanged(device); });
  // The event tells only of changes, so the kind already in use is applied by hand.
  OnInputDeviceChanged(InputDeviceHandler::CurrentCategory);
}

void InteractableHandler::OnDestroy() {
  // The callback holds a bare `this`, so it must be gone before the handler is.
  deviceChanged_.Reset();
  ClearHighlights();
}

void InteractableHandler::OnInputDeviceChanged(InputDeviceCategory device) {
  _currentDevice = device;
  const bool gamepad = device == InputDeviceCategory::GamepadGeneric;
  // Cleared before the object goes off, so the release in OnDisable finds no entry and just drops
  // the selection.
  if (!gamepad) ClearHighlights();
  Owner().SetActive(gamepad);
}

void InteractableHandler::OnEnable() {
  playerChanged_.Reset();
  ActivePlayer* holder = ActivePlayer::Instance.Get();
  if (holder) playerChanged_ = holder->OnChanged.Subscribe([this](PlayerEventHandler* p) { SetPlayer(p); });
  // Takes the present player as well, since a change while this object was inactive was not heard.
  // Without a holder the old player and its arrival subscription are dropped.
  SetPlayer(holder ? holder->Current<PlayerEventHandler>() : nullptr);
}

void InteractableHandler::OnDisable() {
  playerChanged_.Reset();
  // The selector's trigger goes off with this object and no exit reaches an
  // inactive object: let go of the selection as that exit would have, or the same
  // object could never be selected again.
  if (SceneObject* selected = selection_.Get()) RequestRelease(selected);
  // Takes the outlines at once, including the one just asked to fade and those forced on without a
  // selection.
  ClearHighlights();
}

void InteractableHandler::SetPlayer(PlayerEventHandler* player) {
  // Reset first, so arrivals of the former player are no longer heard, even when the new player is
  // none.
  playerArrival_.Reset();
  _playerEventHandler = player;
  if (player) playerArrival_ = player->OnDestinationReached.Subscribe([this] { ListenToPlayerArriving(); });
}

void InteractableHandler::Update() { PlaceSelector(); }

void InteractableHandler::PlaceSelector() {
  PlayerEventHandler* player = _playerEventHandler.Get();
  SceneObject* selector = _interactableSelector.Get();
  if (!player || !selector) return;
  // The frog's unflipped sprite faces right.
  SpriteRenderer* sprite = player->_spriteRenderer.Get();
  // With _xOffset 0.5 and the frog at x = 2, the selector stands at 2.5, or at 1.5 when the sprite
  // is flipped. A frog without a sprite counts as facing right.
  const float ahead = sprite && sprite->FlipX() ? -_xOffset : _xOffset;
  selector->GetTransform().SetPosition(player->GetTransform().Position() + Vector3{ahead, 0, 0});
}

void InteractableHandler::OnTriggerEnter2D(Collider2D& other) {
  if (other.Owner().ActiveSelf()) SelectIntent(&other.Owner());
}

void InteractableHandler::OnTriggerExit2D(Collider2D& other) { RequestRelease(&other.Owner()); }

const HighlightEntry* InteractableHandler::EntryOf(const SceneObject* interactable) const {
  if (!interactable) return nullptr;
  // The returned pointer leads into the table: inserting other entries leaves it valid, erasing
  // this one does not.
  auto it = _highlights.find(interactable->InstanceId());
  return it == _highlights.end() ? nullptr : &it->second;
}

IntentSource* InteractableHandler::GetSelectedIntent() const {
  const HighlightEntry* entry = EntryOf(selection_.Get());
  return entry ? entry->IntentSource.Get() : nullptr;
}

void InteractableHandler::SelectIntent(SceneObject* newInteractable) {
  if (!newInteractable) return;
  IntentAction* action = newInteractable->GetComponent<IntentAction>();
  if (!action || selection_ == newInteractable) return;
  if (SceneObject* previous = selection_.Get()) RequestRelease(previous);
  // Set whether or not an outline follows; until the entry has its source, GetSelectedIntent
  // returns none.
  selection_ = newInteractable;
  BeginHighlight(newInteractable, action->GetSource());
}

void InteractableHandler::BeginHighlight(SceneObject* interactable, IntentSource* intentSource) {
  if (!interactable || _currentDevice == InputDeviceCategory::Unknown) return;
  const uint64_t key = interactable->InstanceId();
  if (_highlights.count(key)) return;
  Content* content = Content::Current();
  // Inserted before the load starts, so a second call for this object stops at the count above and
  // a release during loading has an entry to mark.
  HighlightEntry& entry = _highlights[key];
  if (!content || !_highlightTemplate.IsSet()) {
    // Kept as an entry that never loads, as a failed load is.
    if (!std::exchange(warnedTemplate_, true))
      Log::Warning("InteractableHandler on '" + Owner().Name() +
                   "': _highlightTemplate is not set; selected objects get no outline");
    return;
  }
  Ref<InteractableHandler> self(this);
  Ref<IntentSource> source(intentSource);
  // The callback needs the handle, but InstantiateAsync returns it only after the callback was
  // built. Both share this box, which is filled on return and read when the load ends. The
  // callback tests `self` too, as the handler may be gone by then, and in that case releases the
  // instance itself.
  auto handle = std::make_shared<std::shared_ptr<InstantiationHandle>>();
  Transform& at = interactable->GetTransform();
  *handle = content->InstantiateAsync(_highlightTemplate, at.Position(), at.LocalRotation(),
                                      [self, key, handle, source](bool ok, SceneObject* instance) {
                                        if (InteractableHandler* h = self.Get())
                                          h->OnOutlineLoaded(key, *handle, ok, instance, source);
                                        else if (ok && *handle)
                                          (*handle)->Release();
                                      });
  entry.Handle = *handle;
}

void InteractableHandler::OnOutlineLoaded(uint64_t key, const std::shared_ptr<InstantiationHandle>& handle,
                                          bool succeeded, SceneObject* instance, Ref<IntentSource> source) {
  auto it = _highlights.find(key);
  // The handle tells two loads for one object apart. If load A is cleared and load B started under
  // the same key, A's callback finds B's handle in the entry, releases A and leaves B alone.
  if (it == _highlights.end() || it->second.Handle != handle) {
    // The entry went meanwhile (its handle was released, so this load failed).
    if (succeeded && handle) handle->Release();
    return;
  }
  HighlightEntry& entry = it->second;
  // A failed entry stays without an outliner, so BeginHighlight does not load again for this
  // object until ClearHighlights empties the table.
  if (!succeeded) {
    if (!std::exchange(warnedTemplate_, true))
      Log::Warning("InteractableHandler on '" + Owner().Name() + "': the outline template '" +
                   _highlightTemplate.path + "' did not load; the selection gets no outline");
    return;
  }
  // Released while loading: the instance goes before SetUp, so there is nothing to fade.
  if (entry.PendingRelease) {
    handle->Release();
    _highlights.erase(it);
    return;
  }
  InteractableOutliner* outliner = instance ? instance->GetComponent<InteractableOutliner>() : nullptr;
  if (!outliner) {
    // Without an outliner the instance can never fade or be released: treat it as a failed load.
    if (!std::exchange(warnedTemplate_, true))
      Log::Warning("InteractableHandler on '" + Owner().Name() + "': the outline template '" +
                   _highlightTemplate.path + "' has no InteractableOutliner; the selection gets no outline");
    handle->Release();
    return;
  }
  entry.IntentSource = source;
  entry.Outliner = outliner;
  // The outline goes around the object that carries the source, which need not be the object the
  // entry is keyed by.
  if (IntentSource* s = source.Get()) outliner->SetUp(&s->Owner());
  // Held by the entry, so the subscription ends when the entry is erased or cleared.
  entry.releaseRequested_ = outliner->OnRequestingRelease.Subscribe([this, key](SceneObject*) { RemoveEntry(key); });
}

void InteractableHandler::RemoveEntry(uint64_t key) {
  auto it = _highlights.find(key);
  if (it == _highlights.end()) return;
  if (it->second.Handle) it->second.Handle->Release();
  _highlights.erase(it);
}

void InteractableHandler::RequestRelease(SceneObject* interactable) {
  if (!interactable) return;
  // Deselected at once, though the outline may still be fading; GetSelectedIntent stops offering
  // this object right away.
  if (selection_ == interactable) selection_ = nullptr;
  auto it = _highlights.find(interactable->InstanceId());
  if (it == _highlights.end()) return;
  // The entry stays in the table until the fade ends and RemoveEntry erases it. Without an
  // outliner there is nothing to fade, so the wish is noted for OnOutlineLoaded.
  if (InteractableOutliner* outliner = it->second.Outliner.Get()) outliner->RequestRelease();
  else it->second.PendingRelease = true;
}

void InteractableHandler::ClearHighlights() {
  // Moved out first: a release may reach back into the table.
  std::unordered_map<uint64_t, HighlightEntry> entries;
  entries.swap(_highlights);
  // Handles of loads still under way are released too; their callbacks then find no matching entry
  // and leave the table as it is.
  for (auto& [key, entry] : entries)
    if (entry.Handle) entry.Handle->Release();
}

void InteractableHandler::ListenToPlayerArriving() {
  const HighlightEntry* entry = EntryOf(selection_.Get());
  IntentSource* source = entry ? entry->IntentSource.Get() : nullptr;
  PlayerEventHandler* player = _playerEventHandler.Get();
  ICharacterIntent* current = player ? player->GetIntent() : nullptr;
  if (!source || !current) return;
  // A new intent is made just to ask for its destination; it is not given to the player.
  IntentRef fresh = source->GetIntent();
  if (!fresh) return;
  std::optional<Vector3> there = fresh->GetDestination(*player);
  std::optional<Vector3> heading = current->GetDestination(*player);
  // The limit is on the squared distance: points 0.000005 apart give 2.5e-11 and release the
  // selection, points 0.001 apart give 1e-6 and keep it. An intent without a destination never
  // matches.
  if (there && heading && (*there - *heading).SqrLength() < kSameDestination) RequestRelease(selection_.Get());
}

void InteractableHandler::ForceHighlightOn(SceneObject* interactable) {
  if (!interactable) return;
  if (IntentAction* action = interactable->GetComponent<IntentAction>()) {
    BeginHighlight(interactable, action->GetSource());
    return;
  }
  Log::Error(Owner().Name() + ": tried to force-highlight " + interactable->Name() + ", but it has no IntentAction.");
}

// ---------------------------------------------------------------------------
// InteractableOutlineManualSetup

void InteractableOutlineManualSetup::Start() {
  _initialized = true;
  if (Referencer* r = Referencer::Instance()) _handler = r->Get<InteractableHandler>();
  // An OnEnable before Start returned early because the handler had not been looked up, so its
  // work is done now.
  OnEnable();
}

void InteractableOutlineManualSetup::OnEnable() {
  if (!_initialized) return;
  if (InteractableHandler* h = _handler.Get()) h->ForceHighlightOn(_highlight.Get());
}

void InteractableOutlineManualSetup::OnDisable() {
  // While the application quits, no release is asked for.
  if (!_isQutting) ManualDisable();
}

void InteractableOutlineManualSetup::ManualDisable() {
  // A handler destroyed meanwhile took its outlines with it; only one never found
  // is looked up again.
  if (!_handler && !_handler.IsStale())
    if (Referencer* r = Referencer::Instance()) _handler = r->Get<InteractableHandler>();
  if (InteractableHandler* h = _handler.Get()) h->RequestRelease(_highlight.Get());
}
