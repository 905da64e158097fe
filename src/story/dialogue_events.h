#pragma once
// Dialogue events: scene actions registered under their object's name that fire
// once when the player continues past a line whose localization key is that name
// and whose tags mark it as an event line; and the registry they live in.

#include <map>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/render/render.h"

class DialogueEvent;

// The registry of dialogue events (process-wide) and its continue notification.
class DialogueEventsHandler : public Component {
 public:
  struct KeyEvent {
    std::string Key;
    Ref<DialogueEvent> Event;
  };
  // Every active dialogue event under its object's name, in registration order.
  static inline std::vector<KeyEvent> _events;

  // Raised after a key's events were removed (also when none was registered).
  Event<const std::string&> OnContinueDialogue;

  template <class B>
  static void Describe(B& t) {
    t.Operation("Raise", &DialogueEventsHandler::Raise);
    t.Operation("RemoveEventKey", &DialogueEventsHandler::RemoveEventKey);
  }

  static bool HasEventKey(const std::string& key);
  // Fires the events of `key` from the last registered to the first (one that leaves
  // the registry while another fires does not fire), then removes the key. Nothing
  // when no event has that key.
  void Raise(const std::string& key);
  // Removes every entry of `key`, then raises OnContinueDialogue(key).
  void RemoveEventKey(const std::string& key);
};

// A scene action under its object's name, registered while active.
class DialogueEvent : public Component {
 public:
  template <class B>
  static void Describe(B& t) { t.Operation("StartEvent", &DialogueEvent::StartEvent); }

  virtual void StartEvent() = 0;

  void OnEnable() override;
  void OnDisable() override;
};

// Shows a hidden object (hidden at the first frame unless it carries a UUID).
class DialogueEvent_EnableGameObject : public DialogueEvent {
 public:
  Ref<SceneObject> _Enable;

  template <class B>
  static void Describe(B& t) {
    DialogueEvent::Describe(t);
    t.Field("_Enable", &DialogueEvent_EnableGameObject::_Enable);
    t.Check(&DialogueEvent_EnableGameObject::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Start() override;
  void StartEvent() override;
};

// Invokes a configured event, then leaves its own object active or not.
class DialogueEvent_InvokeEvent : public DialogueEvent {
 public:
  ConfiguredEvent<> _event;
  bool _disableAfterwards = true;  // the object is deactivated (and leaves the registry) after firing

  template <class B>
  static void Describe(B& t) {
    DialogueEvent::Describe(t);
    t.Field("_event", &DialogueEvent_InvokeEvent::_event);
    t.Field("_disableAfterwards", &DialogueEvent_InvokeEvent::_disableAfterwards);
    t.Check(&DialogueEvent_InvokeEvent::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void StartEvent() override;
};

// The puzzle's note-selection marker as the placing event sees it (the puzzle's
// NoteSelection implements it).
class INoteSelectionMarker {
 public:
  virtual ~INoteSelectionMarker() = default;
  // The transform moved to the authored place.
  virtual Transform& MarkerTransform() = 0;
};

// Moves the note-selection marker to an authored place and shows it.
class DialogueEvent_PlaceNoteSelection : public DialogueEvent {
 public:
  Ref<Material> _selectionMaterial;     // its "_Alpha" and "_SelectionTimer" go 0 at start, 1 when fired
  Ref<SceneObject> _placeSelectionHere;  // whose local position the marker takes

  template <class B>
  static void Describe(B& t) {
    DialogueEvent::Describe(t);
    t.Field("_selectionMaterial", &DialogueEvent_PlaceNoteSelection::_selectionMaterial);
    t.Field("_placeSelectionHere", &DialogueEvent_PlaceNoteSelection::_placeSelectionHere);
    t.Check(&DialogueEvent_PlaceNoteSelection::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The object among whose active children the marker is found at the first frame
  // (the persistent rig's; set by the rig or a test).
  static void SetSearchRoot(SceneObject* root) { s_searchRoot = root; }
  static SceneObject* SearchRoot() { return s_searchRoot.Get(); }

  void Start() override;
  void StartEvent() override;
  INoteSelectionMarker* NoteSelection() const { return _noteSelection.Get(); }

 private:
  void SetMaterialFloats(float value);
  static inline Ref<SceneObject> s_searchRoot;
  Ref<INoteSelectionMarker> _noteSelection;
};

// Gives its object a persistent identifier, unique among loaded components. Here it
// marks objects a dialogue event must not hide at scene start.
class UUID : public Component {
 public:
  std::string m_UUID;      // the identifier (a GUID text)
  std::string m_IDBackup;  // its copy, to tell a changed or duplicated identifier

  static inline std::map<const UUID*, std::string> m_ObjToUUID;
  static inline std::map<std::string, Ref<UUID>> m_UUIDtoObj;

  template <class B>
  static void Describe(B& t) {
    t.Field("m_UUID", &UUID::m_UUID);
    t.Field("m_IDBackup", &UUID::m_IDBackup);
  }

  void Awake() override;
  void OnDestroy() override;

 private:
  void Register();
};
