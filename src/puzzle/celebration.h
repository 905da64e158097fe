#pragma once
// The end of a section and of a level: the confetti cannon that celebrates each
// note of a solved section (Vazarivivuzave), and the level-end trigger on a note
// that records the level as completed and raises the level-end channel once no
// dialogue runs (LevelEndCollider).

#include <vector>

#include "Audio/audio_toolkit.h"
#include "foundation/conditions.h"
#include "foundation/game_events.h"
#include "foundation/report_once.h"
#include "persistence/save_data.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "puzzle/note_reveal.h"
#include "puzzle/vevazu_note.h"

class DialogueHandler;

// The level's confetti cannon. Every section solve starts its own celebration,
// one note every `_pauseBetweenShots` seconds in the section's order: the cannon
// moves to the note, bursts, cheers and the note bounces. Reveals call
// CelebrateNote directly.
class Vazarivivuzave : public Component, public INoteCelebration {
 public:
  Ref<ParticleSystem> _particles;    // the burst
  Ref<PlayRandomSound> _audio;       // the cheer
  float _pauseBetweenShots = 0.1f;   // seconds between two notes of one celebration
  int _minAmount = 12;               // smallest burst (particles)
  int _maxAmount = 20;               // bursts stay below this many particles

  template <class B>
  static void Describe(B& t) {
    t.Field("_particles", &Vazarivivuzave::_particles);
    t.Field("_audio", &Vazarivivuzave::_audio);
    t.Field("_pauseBetweenShots", &Vazarivivuzave::_pauseBetweenShots);
    t.Field("_minAmount", &Vazarivivuzave::_minAmount);
    t.Field("_maxAmount", &Vazarivivuzave::_maxAmount);
    t.Operation("CelebrateNote", &Vazarivivuzave::CelebrateNote);
    t.Operation("CelebrateTransform", &Vazarivivuzave::CelebrateTransform);
    t.Check(&Vazarivivuzave::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts a celebration of `notes` in array order (the solve listener).
  void FireConfetti(const std::vector<Ref<VevazuNote>>& notes);
  // Moves the cannon to the note, bursts, cheers, and bounces the note.
  void CelebrateNote(VevazuNote* note) override;
  // The burst and the cheer at `celebrateTransform`, without a bounce.
  void CelebrateTransform(Transform* celebrateTransform);
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationQuit() override { _isQuitting = true; }

 private:
  Routine CelebrateRoutine(std::vector<Ref<VevazuNote>> notes);
  void Burst(Vector3 position);

  bool _isQuitting = false;
  Subscription solved_;                      // the sections' celebrations, while active
  ReportOnce reported_;
};

// The level-end trigger on a child of a note. Its collider is armed (enabled)
// once the note's section has been solved and every configured condition is met;
// arming is evaluated only when a section celebration or a condition's report
// arrives. When the frog's body enters an armed trigger, the current level is
// recorded as completed and the level-end channel is raised at once, or one frame
// after the running dialogue has ended; leaving first cancels the wait. Every
// later entry raises the channel again.
class LevelEndCollider : public Component {
 public:
  Ref<SaveDataAsset> _saveData;              // where the completed level is recorded
  Ref<GameEvent> _OnLevelEndScreen;          // the level-end channel
  Ref<ColliderBase> _collider;               // the trigger volume; enabled means armed
  std::vector<Ref<BaseCondition>> _conditions;

  template <class B>
  static void Describe(B& t) {
    t.Field("_saveData", &LevelEndCollider::_saveData);
    t.Field("_OnLevelEndScreen", &LevelEndCollider::_OnLevelEndScreen);
    t.Field("_collider", &LevelEndCollider::_collider);
    t.Field("_conditions", &LevelEndCollider::_conditions);
    t.Operation("TryActivatingTrigger", &LevelEndCollider::TryActivatingTrigger);
    t.Operation("OpenDiary", &LevelEndCollider::OpenDiary);
    t.Check(&LevelEndCollider::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The celebration listener: notes the solve of the trigger's own section, then
  // re-evaluates the arming.
  void CheckSectionSolved(const std::vector<Ref<VevazuNote>>& notes);
  // The conditions' listener: with every condition met, re-evaluates the arming.
  void CheckConditionsMet(ICondition& condition);
  // Enables the collider exactly when the section is solved and the conditions met.
  void TryActivatingTrigger();
  // Raises the channel now, or once the running dialogue has ended.
  void OpenDiary();
  // Looks the dialogue runner up in the registry (remembered); false without one.
  bool TryFindDialogueHandler();
  // Raises the channel now when no dialogue runs, else starts the wait (once).
  void TryOpenDiary();

  bool IsArmed() const;
  bool IsWaitingForDialogue() const { return _waitForDialogueToEnd.IsRunning(); }
  bool SectionSolved() const { return _sectionSolved; }
  bool ConditionsMet() const { return _conditionsMet; }
  VevazuNote* Note() const { return _note.Get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  static bool IsPlayerBody(Collider& other);
  void RecordLevelCompleted();
  Routine WaitForDialogueToEnd();

  bool _sectionSolved = false;
  bool _conditionsMet = false;
  Ref<VevazuNote> _note;
  Ref<DialogueHandler> _dialogueHandler;
  RoutineHandle _waitForDialogueToEnd;
  SubscriptionSet subs_;  // the celebrations and the conditions' reports, while active
  ReportOnce reported_;
};
