#pragma once
// Components written for one moment of one level: the singing bird that stops
// the frog and frames itself before a conversation (SingingBird), the snails
// lured to a banana with music (Snail, SnailBanana), the sunflowers that stretch
// from sad to happy when watered (Sunflower), and the frog starting a level
// asleep (VevazuStartsSleeping). The garden hose and the walk to the sleeping
// glade are in device_scenes.h. Each is started by configured events.

#include <vector>

#include "Audio/audio_toolkit.h"
#include "characters/command_facade.h"
#include "foundation/report_once.h"
#include "input/camera/camera_framing.h"
#include "input/camera/camera_states.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/navigation/navigation.h"
#include "platform/render/render.h"
#include "sceneflow/scene_handler.h"
#include "story/story_wrapper.h"

// The bird sings; the first time it also stops the frog, frames itself for 7.25 s
// with the camera locked, then sings again and starts "vevazu_im_busch". The
// frog's input stays off until a configured event calls AllowPlayerMovement.
class SingingBird : public Component {
 public:
  Ref<AudioSource> _audioSource;  // the song
  Ref<Animator> _animator;        // "singing" and "happy"
  Ref<StoryWrapper> _storyWrapper;
  Ref<FramingAction> _framing;    // frames the bird
  bool _firstTime = true;         // the next StartSinging stops the frog and frames the bird

  static constexpr float kFramedSeconds = 7.25f;  // from the framing to the talk
  static constexpr const char* kKnot = "vevazu_im_busch";

  template <class B>
  static void Describe(B& t) {
    t.Field("_audioSource", &SingingBird::_audioSource);
    t.Field("_animator", &SingingBird::_animator);
    t.Field("_storyWrapper", &SingingBird::_storyWrapper);
    t.Field("_framing", &SingingBird::_framing);
    t.Field("_firstTime", &SingingBird::_firstTime);
    t.Operation("StartSinging", &SingingBird::StartSinging);
    t.Operation("SetSinging", &SingingBird::SetSinging);
    t.Operation("AllowCameraMovement", &SingingBird::AllowCameraMovement);
    t.Operation("AllowPlayerMovement", &SingingBird::AllowPlayerMovement);
    t.Check(&SingingBird::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Plays the song and sets "singing".
  void Sing();
  void SetSinging(bool singing);
  // Sing; the first time also the frog's intent resolved without callback, its
  // input off, "happy", the framing, the camera locked and AllowCameraMovement
  // in 7.25 s.
  void StartSinging();
  // Sings again, unlocks the camera and starts the knot.
  void AllowCameraMovement();
  // The frog's input back on.
  void AllowPlayerMovement();

  void Start() override;

 private:
  Ref<PlayerEventHandler> _playerEventHandler;
  Ref<CameraStateHandler> _cameraStateHandler;
};

class SnailBanana;

// A snail sent to the banana; it counts as arrived when it stops less than 1.0
// from the banana itself (not from its own offset point), and then faces the
// banana, moves to the sorting layer "Objects" and switches `_collider` off.
class Snail : public Component {
 public:
  Ref<CharacterEventHandler> _characterEventHandler;  // the snail's facade
  Ref<SpriteRenderer> _spriteRenderer;
  Ref<NavAgent> _agent;       // configured; not read
  Ref<SceneObject> _collider; // switched off on arrival
  Vector3 _offset;            // where the snail stands relative to the banana

  static constexpr float kArrivalDistance = 1.0f;  // from the banana, straight-line

  template <class B>
  static void Describe(B& t) {
    t.Field("_characterEventHandler", &Snail::_characterEventHandler);
    t.Field("_spriteRenderer", &Snail::_spriteRenderer);
    t.Field("_agent", &Snail::_agent);
    t.Field("_collider", &Snail::_collider);
    t.Field("_offset", &Snail::_offset);
    t.Check(&Snail::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Raised on every arrival near the banana.
  Event<Snail&> OnArrivedAtBanana;

  Vector3 Offset() const { return _offset; }
  // Remembers the banana and walks to its position plus `_offset` (refused while
  // the snail's intents are locked).
  void MoveToBanana(SnailBanana* banana);

  void OnEnable() override;
  void OnDisable() override { arrival_.Reset(); }

 private:
  void ArrivedAtBanana();
  Ref<SnailBanana> _banana;
  Subscription arrival_;
};

// Lures its snails once per level load: the level music dips to half, a loop
// picked from `_clips` plays, and the snails set off one after the other. When
// every snail has arrived (each counted once) the music comes back, the loop
// fades out and `_onAllSnailsArrived` fires.
class SnailBanana : public Component {
 public:
  std::vector<Ref<Snail>> _snails;
  Ref<DualAudioSourceLooper> _audioLooper;
  std::vector<Ref<AudioClip>> _clips;   // one is picked for the lure
  ConfiguredEvent<> _onAllSnailsArrived;

  static constexpr float kMusicDip = 0.5f;          // level music gain while luring
  static constexpr float kMinSpacing = 0.25f;       // seconds between two snails setting off
  static constexpr float kMaxSpacing = 0.5f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_snails", &SnailBanana::_snails);
    t.Field("_audioLooper", &SnailBanana::_audioLooper);
    t.Field("_clips", &SnailBanana::_clips);
    t.Field("_onAllSnailsArrived", &SnailBanana::_onAllSnailsArrived);
    t.Operation("LureSnails", &SnailBanana::LureSnails);
    t.Check(&SnailBanana::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Activates its own object; the lure starts the first time only.
  void LureSnails();
  // Lists a snail not yet listed; once all are, the end of the lure.
  void CheckSnailArrival(Snail& snail);
  int ArrivedSnails() const { return static_cast<int>(_arrivedSnails.size()); }

  void OnEnable() override;
  void OnDisable() override { subs_.Clear(); }

 private:
  Routine Lure();
  static SceneMusicHandler* LevelMusic();
  std::vector<Ref<Snail>> _arrivedSnails;  // only grows
  // Kept after the lure ends: its id tells that the one lure was used.
  RoutineHandle _lureRoutine;
  SubscriptionSet subs_;
  ReportOnce reported_;
};

// A flower watered once: after its delay it stretches over about a second of
// frame time along `_scaleAnimation`, turning happy half way.
class Sunflower : public Component {
 public:
  Ref<SpriteRenderer> _flowerTop, _flowerBottom;
  Sprite _topSad, _topHappy, _bottomSad, _bottomHappy;  // the sad ones are configured but not read
  Curve _scaleAnimation = Curve::EaseInOut();            // vertical scale over 0..1

  template <class B>
  static void Describe(B& t) {
    t.Field("_flowerTop", &Sunflower::_flowerTop);
    t.Field("_flowerBottom", &Sunflower::_flowerBottom);
    t.Field("_topSad", &Sunflower::_topSad);
    t.Field("_topHappy", &Sunflower::_topHappy);
    t.Field("_bottomSad", &Sunflower::_bottomSad);
    t.Field("_bottomHappy", &Sunflower::_bottomHappy);
    t.Field("_scaleAnimation", &Sunflower::_scaleAnimation);
    t.Operation("WaterFlower", &Sunflower::WaterFlower);
  }

  // Starts the stretch after `delay` seconds, unless the flower is already
  // happy or was watered before.
  void WaterFlower(float delay);
  bool IsHappy() const;
  bool IsStretching() const { return _routine.IsRunning(); }

 private:
  Routine SadToHappy(float delay);
  void SetHeight(float f);
  // Kept after the stretch ends: a flower is watered once.
  RoutineHandle _routine;
};

// Puts the frog to sleep as the level starts: activated, it installs a deep-sleep
// state on the frog's movement, which lasts until that state is ended.
class VevazuStartsSleeping : public Component {
 public:
  Ref<NavAgent> _agent;
  Ref<CharacterMovement> _movement;
  Ref<SpriteRenderer> _spriteRenderer;

  template <class B>
  static void Describe(B& t) {
    t.Field("_agent", &VevazuStartsSleeping::_agent);
    t.Field("_movement", &VevazuStartsSleeping::_movement);
    t.Field("_spriteRenderer", &VevazuStartsSleeping::_spriteRenderer);
    t.Check(&VevazuStartsSleeping::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void OnEnable() override;
};
