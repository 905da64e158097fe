/*
 * Hides a single character or a lead with its followers, and reports once they have stayed hidden
 * long enough. An intent walks the characters to their spots; its arrival starts a hiding routine
 * that hides them, shows the timer, waits _hidingTime and then raises the events. Cancelling the
 * intent stops that routine, so a wait cut short raises nothing, and fades the timer. For groups,
 * the coordinator intent holds the shared state: slots move from the possible to the taken list as
 * characters claim them, and the taken list drives walking, hiding and rejoining.
 */
#include "levels/hideouts.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Activates the timer's object, which restarts the timer.
void ShowTimer(const Ref<HideoutTimer>& timer) {
  if (HideoutTimer* t = timer.Get()) t->Owner().SetActive(true);
}

// A timer that is showing fades out.
void FadeTimer(const Ref<HideoutTimer>& timer) {
  // A timer that has already run out has deactivated its own object, so a later cancellation
  // leaves it alone.
  if (HideoutTimer* t = timer.Get(); t && t->Owner().ActiveInHierarchy()) t->StopHidingTimer();
}

}  // namespace

// ---------------------------------------------------------------------------
// HideoutTimer

void HideoutTimer::Awake() {
  // A configured renderer wins; the one on this object is only the fallback.
  if (!_spriteRenderer) _spriteRenderer = GetComponent<SpriteRenderer>();
  if (SpriteRenderer* s = _spriteRenderer.Get()) _timerMaterial = s->GetMaterial();
  else Log::Error("HideoutTimer on '" + Owner().Name() + "': no sprite renderer; the timer shows nothing");
}

void HideoutTimer::OnEnable() {
  // The values go back to the start first, so a reused timer does not show the end state of its
  // last run.
  ResetTimer();
  StopRoutine(_timerRoutine);
  _timerRoutine = StartRoutine(TimerRoutine());
}

void HideoutTimer::SetProperty(const char* name, float value) {
  // The material belongs to the renderer: gone with it.
  if (_spriteRenderer && _timerMaterial) _timerMaterial->SetFloat(name, value);
}

void HideoutTimer::ResetTimer() {
  _timer = 0;
  SetProperty("_timer", 0);
  SetProperty("_alpha", 1);
}

void HideoutTimer::StopHidingTimer() {
  StopRoutine(_timerRoutine);
  _timerRoutine.Clear();
  // A fade under way is left to finish; starting another would make the alpha jump back to 1.
  if (_fadeOutRoutine.IsRunning()) return;
  _fadeOutRoutine = StartRoutine(FadeOutRoutine());
}

Routine HideoutTimer::TimerRoutine() {
  while (_timer <= 1) {
    _timer += Time::DeltaTime();
    SetProperty("_timer", _timer);
    co_await WaitForEndOfFrame{};
  }
  // The last step usually overshoots, so the end value is pinned. With frames of 0.25 s the loop
  // writes 0.25, 0.5, 0.75, 1 and 1.25, and this line brings it back to 1.
  SetProperty("_timer", 1);
  _timerRoutine.Clear();
  _fadeOutRoutine = StartRoutine(FadeOutRoutine());
}

Routine HideoutTimer::FadeOutRoutine() {
  float f = 0;
  while (f <= 1) {
    // Written before f advances, so the fade begins fully opaque. With steps of 0.4 the alphas are
    // 1, 0.6 and 0.2; no 0 is written, and deactivating the object is what finally hides it.
    SetProperty("_alpha", 1 - f);
    f += Time::DeltaTime() * kFadeRate;
    co_await WaitForEndOfFrame{};
  }
  // Cleared before the object goes inactive, so the next showing does not find a finished fade in
  // the handle.
  _fadeOutRoutine.Clear();
  Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// Hideout

IntentRef Hideout::GetIntent() { return std::make_shared<HideIntent>(this); }

void Hideout::StartHiding(CharacterEventHandler& character) {
  // Arriving again restarts the wait from zero, so two waits never run side by side for one
  // hideout.
  StopRoutine(hidingRoutine_);
  hidingRoutine_ = StartRoutine(HidingRoutine(&character));
}

void Hideout::CancelHiding(CharacterEventHandler&) {
  StopRoutine(hidingRoutine_);
  hidingRoutine_.Clear();
  // The draw order comes back by itself when the character next sets out.
  FadeTimer(_hideoutTimer);
}

void Hideout::Hide(CharacterEventHandler*) {
  if (Log::Tracing()) Log::Trace("Hiding: '" + Owner().Name() + "'");
  OnHiding.Raise();
  if (GameEvent* e = _OnHiding.Get()) e->Raise();
}

Routine Hideout::HidingRoutine(Ref<CharacterEventHandler> character) {
  if (CharacterEventHandler* c = character.Get()) c->Hide();
  ShowTimer(_hideoutTimer);
  co_await WaitForSeconds{_hidingTime};
  // Cleared before the events go out, so a reaction that calls CancelHiding finds an empty handle
  // and not the routine that is still raising them.
  hidingRoutine_.Clear();
  // The character is looked up again, because it may have gone during the wait; the events are
  // raised either way.
  Hide(character.Get());
}

std::optional<Vector3> HideIntent::GetDestination(CharacterEventHandler&) {
  if (Hideout* h = _hideOut.Get()) return h->GetTransform().Position();
  return std::nullopt;
}

void HideIntent::OnAssigned(CharacterEventHandler& handler) {
  CharacterMovement* m = handler.GetCharacterMovement();
  if (Hideout* h = _hideOut.Get(); h && m) m->MoveCharacterTo(h->GetTransform().Position());
}

void HideIntent::OnArrived(CharacterEventHandler& handler) {
  if (Hideout* h = _hideOut.Get()) h->StartHiding(handler);
  _arrived = true;
}

void HideIntent::OnCancelled(CharacterEventHandler& handler) {
  if (Hideout* h = _hideOut.Get()) h->CancelHiding(handler);
}

void HideIntent::Recalculate(CharacterEventHandler& handler) {
  // Once arrived, the character is not sent off again, which would move it while it hides.
  if (!_arrived) OnAssigned(handler);
}

// ---------------------------------------------------------------------------
// HideoutEvent

void HideoutEvent::CheckContent(ContentCheck& check) const {
  if (!_hideout) check.Error("_hideout", "is not set; the event never fires");
}

void HideoutEvent::OnEnable() {
  // Dropping the old subscription first keeps one enabling from adding to another, so a single
  // hiding fires the event once. The hideout is read here, so a change to _hideout counts from the
  // next enabling.
  subscription_.Reset();
  if (Hideout* h = _hideout.Get()) subscription_ = h->OnHiding.Subscribe([this] { Raise(); });
}

void HideoutEvent::Raise() {
  _event.Invoke();
  // Deactivating comes last, after the reactions have run.
  if (_disableAfterwards) Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// GroupHiding

IntentRef GroupHiding::GetIntent() { return std::make_shared<GroupHidingCoordinatorIntent>(this, _hideouts); }

void GroupHiding::StartHiding(CharacterEventHandler& character) {
  StopRoutine(hidingRoutine_);
  hidingRoutine_ = StartRoutine(HidingRoutine(&character));
}

void GroupHiding::Hide(CharacterEventHandler*) {
  if (Log::Tracing()) Log::Trace("Group hiding: '" + Owner().Name() + "' (" + std::to_string(_index) + ")");
  if (IntGameEvent* e = _OnHiding.Get()) e->Raise(_index);
}

void GroupHiding::CancelHiding(const std::vector<CharacterEventHandler*>& characters) {
  StopRoutine(hidingRoutine_);
  hidingRoutine_.Clear();
  FadeTimer(_hideoutTimer);
  for (CharacterEventHandler* c : characters)
    if (c) c->CancelHiding();
}

Routine GroupHiding::HidingRoutine(Ref<CharacterEventHandler> character) {
  CharacterEventHandler* lead = character.Get();
  // The group is known only through the intent the arriving character holds now. If that is
  // another kind of intent, nobody is hidden, no timer shows and no event is raised.
  auto* intent = lead ? dynamic_cast<GroupHidingCoordinatorIntent*>(lead->GetIntent()) : nullptr;
  if (!intent) {
    hidingRoutine_.Clear();
    co_return;
  }
  // Everyone holding a slot is hidden as soon as this routine starts, including followers still on
  // their way.
  for (CharacterEventHandler* c : intent->GetHiddenCharacters())
    if (c) c->Hide();
  ShowTimer(_hideoutTimer);
  co_await WaitForSeconds{_hidingTime};
  hidingRoutine_.Clear();
  // Raised before the intent is checked, since a reaction may give the lead a new one. The intent
  // pointer kept across the wait is therefore compared with the current one before it is used.
  Hide(character.Get());
  // A cancelled intent stops this routine; one that ended otherwise is no
  // longer the lead's, and nothing of it is marked.
  lead = character.Get();
  if (lead && lead->GetIntent() == intent) intent->SetHidden(true);
}

// ---------------------------------------------------------------------------
// GroupHidingCoordinatorIntent

GroupHidingCoordinatorIntent::GroupHidingCoordinatorIntent(GroupHiding* group, const std::vector<Ref<Hideout>>& hideouts)
    : _groupHiding(group) {
  for (const Ref<Hideout>& h : hideouts) {
    // Each intent builds its own slots, so claims made under an earlier intent do not carry over.
    // Both lists share the slot objects, which lets ClaimSlot find a slot by identity.
    auto slot = std::make_shared<PossibleHideout>();
    slot->Hideout = h;
    _possibleHideouts.push_back(std::move(slot));
  }
}

void GroupHidingCoordinatorIntent::OnAssigned(CharacterEventHandler& lead) {
  // The lead chooses before its followers. With spots at x = 1 and x = 3, a lead at 0 takes 1, and
  // a follower at 1.5 is left with 3 although 1 was nearer.
  AssignLeader(&lead, FindClosestHideout(lead.GetTransform()));
  if (CanBeFollowed* head = lead.Owner().GetComponentInChildren<CanBeFollowed>()) {
    // Greedy: each follower, in line order, takes the nearest spot left.
    for (CanBeFollowed* link : FollowerSnapshot(head)) {
      auto* follower = dynamic_cast<Follower*>(link);
      if (!follower) continue;
      Slot slot = FindClosestHideout(follower->GetTransform());
      AssignFollower(follower, follower->GetComponentInParent<CharacterEventHandler>(), slot);
    }
  }
  // Nobody walks until the spots are shared out; this call then sends the whole group off
  // together.
  Recalculate(lead);
}

std::optional<Vector3> GroupHidingCoordinatorIntent::GetDestination(CharacterEventHandler& character) {
  for (const Slot& slot : _takenHideouts) {
    if (slot->Character != &character) continue;
    if (Hideout* h = slot->Hideout.Get()) return h->GetTransform().Position();
    break;
  }
  // A character without a slot, or whose hideout is gone, gets its own position and so stays where
  // it is.
  return character.GetTransform().Position();
}

void GroupHidingCoordinatorIntent::Recalculate(CharacterEventHandler&) {
  if (_isHidden) return;
  // Sends every slot holder, whichever character was passed in.
  for (const Slot& slot : _takenHideouts) {
    CharacterEventHandler* c = slot->Character.Get();
    Hideout* h = slot->Hideout.Get();
    CharacterMovement* m = c ? c->GetCharacterMovement() : nullptr;
    if (m && h) m->MoveCharacterTo(h->GetTransform().Position());
  }
}

void GroupHidingCoordinatorIntent::OnArrived(CharacterEventHandler& character) {
  if (GroupHiding* g = _groupHiding.Get()) g->StartHiding(character);
}

void GroupHidingCoordinatorIntent::OnCancelled(CharacterEventHandler&) {
  // Rejoining in taken order rebuilds the line as it was: each follower joins
  // the tail of the chain of the link it followed.
  for (const Slot& slot : _takenHideouts) {
    // The lead's own slot has no follower to reconnect and is skipped here.
    Follower* f = slot->Follower.Get();
    CanBeFollowed* lead = slot->Lead.Get();
    if (f && lead) f->StartFollowing(lead);
  }
  if (GroupHiding* g = _groupHiding.Get()) g->CancelHiding(GetHiddenCharacters());
}

std::vector<CharacterEventHandler*> GroupHidingCoordinatorIntent::GetHiddenCharacters() const {
  std::vector<CharacterEventHandler*> out;
  for (const Slot& slot : _takenHideouts)
    if (CharacterEventHandler* c = slot->Character.Get()) out.push_back(c);
  return out;
}

GroupHidingCoordinatorIntent::Slot GroupHidingCoordinatorIntent::FindClosestHideout(const Transform& character) const {
  Slot best;
  float bestDistance = std::numeric_limits<float>::infinity();
  Vector3 from = character.Position();
  for (const Slot& slot : _possibleHideouts) {
    Hideout* h = slot->Hideout.Get();
    if (!h) continue;
    float d = Vector3::Distance(h->GetTransform().Position(), from);
    // The first existing hideout is taken whatever its distance. For distances 4, 2, 2 the second
    // is chosen; with no hideout left the result stays null.
    if (!best || d < bestDistance) {  // strictly nearer: ties stay with the earlier slot
      best = slot;
      bestDistance = d;
    }
  }
  return best;
}

void GroupHidingCoordinatorIntent::ClaimSlot(CharacterEventHandler* character, const Slot& slot, Follower* follower,
                                             CanBeFollowed* lead) {
  // Claiming a null slot or one already taken changes nothing. The slot must be the caller's own
  // copy, not a reference into _possibleHideouts, because the erase below would shift or destroy
  // that element.
  auto it = std::find(_possibleHideouts.begin(), _possibleHideouts.end(), slot);
  if (!slot || it == _possibleHideouts.end()) return;
  _possibleHideouts.erase(it);
  slot->Character = character;
  slot->Follower = follower;
  slot->Lead = lead;
  _takenHideouts.push_back(slot);
}

void GroupHidingCoordinatorIntent::AssignFollower(Follower* follower, CharacterEventHandler* character,
                                                  const Slot& slot) {
  if (!follower) return;
  // Read while the link still exists: StopFollowing ends it, and OnCancelled needs the old lead to
  // rebuild the line.
  CanBeFollowed* lead = follower->GetLead();
  follower->StopFollowing();
  ClaimSlot(character, slot, follower, lead);
}

std::vector<CanBeFollowed*> GroupHidingCoordinatorIntent::FollowerSnapshot(CanBeFollowed* lead) {
  std::vector<CanBeFollowed*> out;
  for (CanBeFollowed* at = lead; at;) {
    CanBeFollowed* next = at->GetFollower();  // itself at the tail
    // Ends at the tail, and also when the chain loops back to a link already seen. For a lead
    // followed by A and then B the result is A, B, without the lead. OnAssigned needs this copy
    // because it breaks the links while going through them.
    if (!next || next == at || next == lead || std::find(out.begin(), out.end(), next) != out.end()) break;
    out.push_back(next);
    at = next;
  }
  return out;
}
