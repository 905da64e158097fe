#pragma once
// What the characters ask of the game camera (which sits above them): the camera
// handler implements it and registers itself under it with the Referencer.

class Transform;

class ICameraFollowRequest {
 public:
  virtual ~ICameraFollowRequest() = default;
  // Follow `target` (none: the camera's current follow target), as a camera event
  // of type FollowTransform does; refused while the camera is locked.
  virtual void RequestFollow(Transform* target) = 0;
};
