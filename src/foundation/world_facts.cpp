/*
 * Holds the process-wide fact set and the components that react to it. Add and Remove change the
 * set first and then raise their event, only on a real change, so a handler that asks a gate sees
 * the new state. The gate components subscribe in OnEnable, unsubscribe in OnDisable and listen to
 * additions only; two of them also test their gate in Start.
 */
#include "foundation/world_facts.h"

#include <algorithm>

std::set<std::string>& WorldFacts::Facts() {
  // Built on first use, so the set exists even when another file's static initialization asks for
  // it.
  static std::set<std::string> facts;
  return facts;
}

void WorldFacts::Add(const std::string& id) {
  // A fact already present ends here, so listeners hear it once.
  if (!Facts().insert(id).second) return;
  if (Log::Tracing()) Log::Trace(std::string("World fact added: ").append(id));
  OnFactAdded.Raise(id);
}

void WorldFacts::Remove(const std::string& id) {
  if (Facts().erase(id) > 0) OnFactRemoved.Raise(id);
}

bool WorldFacts::Has(const std::string& id) { return Facts().count(id) > 0; }
void WorldFacts::Reset() { Facts().clear(); }
const std::set<std::string>& WorldFacts::All() { return Facts(); }

bool FactGate::IsAllowed() const { return IsAllowed(required, forbidden); }

bool FactGate::IsAllowed(const std::vector<std::string>& requiredFacts,
                         const std::vector<std::string>& forbiddenFacts) {
  // Two empty lists allow. With A and B required and C forbidden, the set {A, B} allows, {A} does
  // not, and {A, B, C} does not. A fact in both lists keeps the gate closed for good.
  for (const std::string& f : requiredFacts)
    if (!WorldFacts::Has(f)) return false;
  for (const std::string& f : forbiddenFacts)
    if (WorldFacts::Has(f)) return false;
  return true;
}

void AddWorldFact::Invoke() {
  WorldFacts::Add(fact);
  Owner().SetActive(false);
}

void RemoveWorldFact::Invoke() {
  WorldFacts::Remove(fact);
  Owner().SetActive(false);
}

namespace {
bool Allows(const Ref<FactGate>& gate, const Component& who) {
  // A missing gate counts as closed and is logged each time it is asked.
  if (const FactGate* g = gate.Get()) return g->IsAllowed();
  Log::Error(who.TypeName() + " on '" + who.Owner().Name() + "' has no fact gate");
  return false;
}
}  // namespace

void DisableWhenGateAllows::OnEnable() {
  added_ = WorldFacts::OnFactAdded.Subscribe([this](const std::string&) {
    if (Allows(_factGate, *this)) Owner().SetActive(false);
  });
}
void DisableWhenGateAllows::OnDisable() { added_.Reset(); }

void EnableWhenGateAllows::Apply() {
  if (SceneObject* target = _gameObject.Get()) target->SetActive(Allows(_factGate, *this));
}
void EnableWhenGateAllows::OnEnable() {
  added_ = WorldFacts::OnFactAdded.Subscribe([this](const std::string&) {
    if (!Allows(_factGate, *this)) return;
    if (SceneObject* target = _gameObject.Get()) target->SetActive(true);
    Owner().SetActive(false);
  });
  Apply();
}
void EnableWhenGateAllows::Start() { Apply(); }
void EnableWhenGateAllows::OnDisable() { added_.Reset(); }

void EventWhenGateAllows::OnEnable() {
  added_ = WorldFacts::OnFactAdded.Subscribe([this](const std::string&) { Test(); });
}
void EventWhenGateAllows::Start() { Test(); }
void EventWhenGateAllows::OnDisable() { added_.Reset(); }

void EventWhenGateAllows::Test() {
  if (!IsActiveAndEnabled() || !Allows(_factGate, *this)) return;
  if (_delay == 0) {
    _event.Invoke();
    // Deactivation also runs OnDisable, which drops the subscription.
    Owner().SetActive(false);
  } else {
    StartRoutine(FireLater());
  }
}

Routine EventWhenGateAllows::FireLater() {
  co_await WaitForSeconds{_delay};
  // The gate is not asked again: it allowed when the wait began.
  _event.Invoke();
  Owner().SetActive(false);
}

void WorldFactDisplay::OnEnable() {
  subs_ += WorldFacts::OnFactAdded.Subscribe([this](const std::string& f) {
    // Facts added before this was enabled are not listed, and one already in the list is not
    // repeated.
    if (std::find(_worldFacts.begin(), _worldFacts.end(), f) == _worldFacts.end()) _worldFacts.push_back(f);
  });
  subs_ += WorldFacts::OnFactRemoved.Subscribe([this](const std::string& f) {
    _worldFacts.erase(std::remove(_worldFacts.begin(), _worldFacts.end(), f), _worldFacts.end());
  });
}
void WorldFactDisplay::OnDisable() { subs_.Clear(); }
