#pragma once
// Interactive objects: the tap targets (IClickable: ClickAction, Clickable,
// IntentAction) and the gamepad selector InteractableHandler, which keeps a
// trigger area half a unit ahead of the frog, outlines the interactive object it
// enters and offers that object's intent source to "Interact".

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "characters/command_facade.h"
#include "characters/intents.h"
#include "foundation/singleton.h"
#include "input/input_devices.h"
#include "input/interactable_outline.h"
#include "platform/content/content.h"
#include "platform/core/core.h"

// A tap target, told OnClick with the clicking character (none when no player is
// registered).
class IClickable {
 public:
  virtual ~IClickable() = default;
  virtual void OnClick(CharacterEventHandler* character) = 0;
};

// Invokes its configured event on a click.
class ClickAction : public Component, public IClickable {
 public:
  ConfiguredEvent<> _onClick;

  template <class B>
  static void Describe(B& t) {
    t.Field("_onClick", &ClickAction::_onClick);
  }

  void OnClick(CharacterEventHandler* character) override;
};

// Invokes its configured event on a click, then (by default) switches its own
// object off, so a second tap cannot reach it.
class Clickable : public Component, public IClickable {
 public:
  bool _disableAfterwards = true;
  ConfiguredEvent<> _OnClick;

  template <class B>
  static void Describe(B& t) {
    t.Field("_disableAfterwards", &Clickable::_disableAfterwards);
    t.Field("_OnClick", &Clickable::_OnClick);
  }

  void OnClick(CharacterEventHandler* character) override;
};

// Connects an object to its intent source: a click hands the clicking character a
// fresh intent from it (the character's intent lock may refuse it). It also marks
// the objects the gamepad selector can select.
class IntentAction : public Component, public IClickable {
 public:
  Ref<IntentSource> _intentSource;

  template <class B>
  static void Describe(B& t) {
    t.Field("_intentSource", &IntentAction::_intentSource);
    t.Check(&IntentAction::CheckContent);
  }

  // Without a character or without a source: one warning naming this object, and
  // nothing else.
  void OnClick(CharacterEventHandler* character) override;
  IntentSource* GetSource() const { return _intentSource.Get(); }

 private:
  void CheckContent(ContentCheck& check) const;
  bool warnedNoCharacter_ = false;
  bool warnedNoSource_ = false;
};

// One outlined object. Move-only: it holds the subscription to its outline's
// release request.
struct HighlightEntry {
  std::shared_ptr<InstantiationHandle> Handle;  // the loader's handle of the outline instance
  Ref<InteractableOutliner> Outliner;           // none until loading has finished
  Ref<::IntentSource> IntentSource;             // set when loading has finished
  bool PendingRelease = false;                  // a release was asked for before loading finished
  Subscription releaseRequested_;               // the outliner's OnRequestingRelease
};

// The gamepad selector. Its object is active exactly while the device kind is
// GamepadGeneric; while active it places _interactableSelector (which carries the
// handler's 2D trigger area under a kinematic Rigidbody2D) _xOffset ahead of the
// frog, selects the interactive object whose trigger the area enters and outlines
// it. Found through the Referencer even while inactive.
class InteractableHandler : public Component, public IInputDeviceListener {
 public:
  Ref<SceneObject> _interactableSelector;  // placed ahead of the frog every frame
  TemplateRef _highlightTemplate;          // the outline, instantiated per outlined object
  float _xOffset = 0.5f;                   // distance of the selector ahead of the frog

  template <class B>
  static void Describe(B& t) {
    t.Field("_interactableSelector", &InteractableHandler::_interactableSelector);
    t.Field("_highlightTemplate", &InteractableHandler::_highlightTemplate);
    t.Field("_xOffset", &InteractableHandler::_xOffset);
    t.Operation("ForceHighlightOn", &InteractableHandler::ForceHighlightOn);
    t.Operation("ForceHighlightOff", &InteractableHandler::ForceHighlightOff);
    t.Operation("ClearHighlights", &InteractableHandler::ClearHighlights);
    t.Check(&InteractableHandler::CheckContent);
  }

  // The intent source of the selection's entry; none without a selection or entry,
  // and while (or after a failed) loading of its outline.
  IntentSource* GetSelectedIntent() const;
  // Clears every outline unless the kind is GamepadGeneric; the object is then
  // active exactly for GamepadGeneric.
  void OnInputDeviceChanged(InputDeviceCategory device) override;
  // Moves the arrival subscription to `player` (none: no subscription).
  void SetPlayer(PlayerEventHandler* player);
  // An object with an IntentAction that is not already the selection becomes it
  // (the old one is released) and is outlined.
  void SelectIntent(SceneObject* newInteractable);
  // Starts loading an outline for `interactable` unless the kind is Unknown or it
  // has an entry already.
  void BeginHighlight(SceneObject* interactable, IntentSource* intentSource);
  // Ends the selection of `interactable` and fades its outline out (or drops the
  // outline as soon as it has loaded).
  void RequestRelease(SceneObject* interactable);
  // Every outline instance goes at once, without fading; the table is emptied.
  void ClearHighlights();
  void PlaceSelector();
  // On the frog's arrival: releases the selection when the frog's current intent
  // leads where a fresh intent of the selection would (within 1e-10 squared).
  void ListenToPlayerArriving();
  // Outlines `interactable` without selecting it; an error when it has no IntentAction.
  void ForceHighlightOn(SceneObject* interactable);
  void ForceHighlightOff(SceneObject* interactable) { RequestRelease(interactable); }

  SceneObject* Selection() const { return selection_.Get(); }
  const HighlightEntry* EntryOf(const SceneObject* interactable) const;
  size_t HighlightCount() const { return _highlights.size(); }
  PlayerEventHandler* Player() const { return _playerEventHandler.Get(); }
  InputDeviceCategory CurrentDevice() const { return _currentDevice; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

 private:
  void OnOutlineLoaded(uint64_t key, const std::shared_ptr<InstantiationHandle>& handle, bool succeeded,
                       SceneObject* instance, Ref<IntentSource> source);
  void RemoveEntry(uint64_t key);
  void CheckContent(ContentCheck& check) const;

  Ref<PlayerEventHandler> _playerEventHandler;  // kept current from ActivePlayer
  InputDeviceCategory _currentDevice = InputDeviceCategory::Unknown;
  std::unordered_map<uint64_t, HighlightEntry> _highlights;  // by the outlined object's instance id
  Ref<SceneObject> selection_;
  Subscription deviceChanged_;   // for the handler's whole life: it must hear the gamepad while inactive
  Subscription playerChanged_;   // ActivePlayer.OnChanged, while active
  Subscription playerArrival_;   // the player's OnDestinationReached
  bool warnedTemplate_ = false;
};

class RegisterInteractableHandler : public ReferenceRegister<InteractableHandler> {};

// Outlines `_highlight` through the handler while this component's object is
// active (first at start), and asks for the outline's release when it is
// deactivated.
class InteractableOutlineManualSetup : public Component {
 public:
  Ref<SceneObject> _highlight;  // the object to outline

  template <class B>
  static void Describe(B& t) {
    t.Field("_highlight", &InteractableOutlineManualSetup::_highlight);
    t.Operation("ManualDisable", &InteractableOutlineManualSetup::ManualDisable);
  }

  void ManualDisable();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationQuit() override { _isQutting = true; }

 private:
  Ref<InteractableHandler> _handler;  // found through the Referencer at start
  bool _initialized = false;
  bool _isQutting = false;
};
