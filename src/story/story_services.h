#pragma once
// What the story's scene components need of services built above the story: the
// current level's story (the scene-flow service) and the camera's framing and
// follow calls (the camera service). Those services implement these interfaces
// and register them with the Referencer; story code finds them with Resolve.

#include <string>

class StoryWrapper;
class Transform;

// The story of the level being played.
class ICurrentLevelStory {
 public:
  virtual ~ICurrentLevelStory() = default;
  // The current level record's story; null when the record has none, or when
  // there is no current record.
  virtual StoryWrapper* CurrentLevelStory() const = 0;
  // The current level record's Identifier, the empty text without a record.
  virtual std::string CurrentLevelIdentifier() const = 0;
};

// The camera calls of the speaker hints' off-screen indicator.
class ICameraFraming {
 public:
  virtual ~ICameraFraming() = default;
  // True while the camera frames something (a scripted camera move).
  virtual bool IsControllingCamera() const = 0;
  // Back to following the camera's target (refused while the camera is locked).
  virtual void FollowTransform() = 0;
  // Frames `target` without options (refused while the camera is locked).
  virtual void ForceFrame(Transform* target) = 0;
};
