/*
 * Dialogue events sit in a static list under their object's name while enabled; Raise fires those
 * matching a key, removes the key and notifies OnContinueDialogue. The concrete kinds differ in
 * StartEvent, and two of them use Start to put their target into its hidden state first. Firing
 * can activate or deactivate event objects and so change the list in mid-run, which Raise is built
 * to allow. UUID keeps two static maps, component to identifier and back, and its presence on a
 * target stops DialogueEvent_EnableGameObject from hiding it.
 */
#include "story/dialogue_events.h"

#include <algorithm>
#include <cstdio>
#include <random>

// ---------------------------------------------------------------------------
// DialogueEventsHandler

bool DialogueEventsHandler::HasEventKey(const std::string& key) {
  return std::any_of(_events.begin(), _events.end(), [&](const KeyEvent& e) { return e.Key == key; });
}

void DialogueEventsHandler::Raise(const std::string& key) {
  std::vector<Ref<DialogueEvent>> matching;
  // References are copied out first because StartEvent may add or erase entries, which would
  // invalidate a walk over the list itself. The decrement inside the test visits 2, 1, 0 for three
  // entries without the unsigned index wrapping in the body.
  for (size_t i = _events.size(); i-- > 0;)
    if (_events[i].Key == key) matching.push_back(_events[i].Event);
  // An unknown key ends here without a notification, whereas calling RemoveEventKey directly
  // notifies even if it erased nothing.
  if (matching.empty()) return;
  for (Ref<DialogueEvent>& e : matching) {
    // One that left the registry while another fired (deactivated, destroyed) stays quiet.
    bool registered = std::any_of(_events.begin(), _events.end(),
                                  [&](const KeyEvent& k) { return k.Key == key && k.Event == e; });
    if (!registered || !e) continue;
    if (Log::Tracing()) Log::Trace("Dialogue event fired: " + key + " (" + e->TypeName() + ")");
    e->StartEvent();
  }
  // This also drops events that are still active, so they fire once per registration; being
  // enabled again registers them anew. An event registered under this key during the loop is
  // removed unfired.
  RemoveEventKey(key);
}

void DialogueEventsHandler::RemoveEventKey(const std::string& key) {
  _events.erase(std::remove_if(_events.begin(), _events.end(), [&](const KeyEvent& e) { return e.Key == key; }),
                _events.end());
  // Raised after the erase, so a listener that asks HasEventKey for this key no longer finds the
  // entries just fired.
  OnContinueDialogue.Raise(key);
}

// ---------------------------------------------------------------------------
// DialogueEvent and its kinds

void DialogueEvent::OnEnable() { DialogueEventsHandler::_events.push_back({Owner().Name(), this}); }

void DialogueEvent::OnDisable() {
  auto& events = DialogueEventsHandler::_events;
  // The name is read again here, so the entry is found only under the name it was registered with.
  // Finding none is normal after RemoveEventKey.
  auto it = std::find_if(events.begin(), events.end(),
                         [&](const DialogueEventsHandler::KeyEvent& e) { return e.Key == Owner().Name() && e.Event == this; });
  if (it != events.end()) events.erase(it);
}

void DialogueEvent_EnableGameObject::CheckContent(ContentCheck& check) const {
  if (!_Enable) check.Error("_Enable", "is not set; the event shows nothing");
}

void DialogueEvent_EnableGameObject::Start() {
  SceneObject* target = _Enable.Get();
  if (target && !target->GetComponent<UUID>()) target->SetActive(false);
}

void DialogueEvent_EnableGameObject::StartEvent() {
  if (SceneObject* target = _Enable.Get()) target->SetActive(true);
}

void DialogueEvent_InvokeEvent::CheckContent(ContentCheck& check) const {
  if (_event.CallCount() == 0) check.Error("_event", "has no call; the event does nothing");
}

void DialogueEvent_InvokeEvent::StartEvent() {
  _event.Invoke();
  // Deactivating runs OnDisable, which erases this entry while Raise is still looping. With the
  // flag off, the object is set active even if the invoked event had just deactivated it.
  Owner().SetActive(!_disableAfterwards);
}

void DialogueEvent_PlaceNoteSelection::SetMaterialFloats(float value) {
  if (Material* m = _selectionMaterial.Get()) {
    m->SetFloat("_Alpha", value);
    m->SetFloat("_SelectionTimer", value);
  }
}

void DialogueEvent_PlaceNoteSelection::CheckContent(ContentCheck& check) const {
  if (!_placeSelectionHere) check.Error("_placeSelectionHere", "is not set; the marker has nowhere to go");
  if (!_selectionMaterial) check.Error("_selectionMaterial", "is not set; the marker cannot be shown");
}

void DialogueEvent_PlaceNoteSelection::Start() {
  SceneObject* root = s_searchRoot.Get();
  // Looked up once, so SetSearchRoot has to be called before this Start. Without a marker,
  // StartEvent still raises the material values but moves nothing.
  _noteSelection = root ? root->GetComponentInChildren<INoteSelectionMarker>() : nullptr;
  if (!_noteSelection)
    Log::Error("DialogueEvent_PlaceNoteSelection on '" + Owner().Name() + "': " +
               (root ? "no active note selection under '" + root->Name() + "'" : std::string("no object to search is set")) +
               "; it will not move the marker");
  SetMaterialFloats(0);
}

void DialogueEvent_PlaceNoteSelection::StartEvent() {
  INoteSelectionMarker* marker = _noteSelection.Get();
  SceneObject* place = _placeSelectionHere.Get();
  // The local position is copied without conversion, so the two places coincide only if both
  // parents share the same space.
  if (marker && place) marker->MarkerTransform().SetLocalPosition(place->GetTransform().LocalPosition());
  SetMaterialFloats(1);
}

// ---------------------------------------------------------------------------
// UUID

namespace {
std::string NewGuid() {
  static std::mt19937_64 generator{std::random_device{}()};
  uint64_t a = generator(), b = generator();
  // Fixes the first digit of the third group: low bits ABCD become 4BCD.
  a = (a & ~0xF000ull) | 0x4000ull;                          // version 4
  // Fixes the top two bits to 10, so the fourth group starts with 8, 9, a or b; a leading F
  // becomes B.
  b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 1
  // 32 digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return text;
}
}  // namespace

void UUID::Awake() { Register(); }

void UUID::Register() {
  // A component already registered gets its recorded identifier back, overriding whatever its
  // fields hold now.
  if (auto known = m_ObjToUUID.find(this); known != m_ObjToUUID.end()) {
    m_UUID = m_IDBackup = known->second;
    return;
  }
  if (m_UUID.empty()) {
    m_UUID = NewGuid();
  } else if (auto held = m_UUIDtoObj.find(m_UUID); held != m_UUIDtoObj.end() && held->second && held->second != this) {
    m_UUID = NewGuid();  // held by another live component; one held by a destroyed one is taken over
  }
  m_IDBackup = m_UUID;
  m_ObjToUUID[this] = m_UUID;
  // Assignment replaces the entry of a destroyed holder, and both maps agree again.
  m_UUIDtoObj[m_UUID] = this;
}

void UUID::OnDestroy() {
  m_ObjToUUID.erase(this);
  // The identifier may since have passed to another live component, whose entry must survive; an
  // own or dead entry goes.
  if (auto it = m_UUIDtoObj.find(m_UUID); it != m_UUIDtoObj.end() && (it->second == this || !it->second))
    m_UUIDtoObj.erase(it);
  m_UUID.clear();
}
