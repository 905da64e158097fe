/*
 * Registers the camera's component types under their own class names, from the state handler and
 * its states through the framing actions to the add-ons, the zoom and the pointer-following
 * spring, so that one call makes them all known.
 */
#include "input/camera/camera.h"

void RegisterCameraTypes(TypeRegistry& r) {
  r.Add<CameraStateHandler>("CameraStateHandler");
  r.Add<RegisterCameraStateHandler>("RegisterCameraStateHandler");
  r.Add<CameraState>("CameraState");
  r.Add<CameraState_FollowTransform>("CameraState_FollowTransform");
  r.Add<CameraState_MoveCamera>("CameraState_MoveCamera");
  r.Add<CameraState_Waiting>("CameraState_Waiting");
  r.Add<CameraState_ForceFraming>("CameraState_ForceFraming");
  r.Add<FramingAction>("FramingAction");
  r.Add<MultiFramingAction>("MultiFramingAction");
  r.Add<CameraState_AddOn_DeadzoneFollow>("CameraState_AddOn_DeadzoneFollow");
  r.Add<CameraState_AddOn_Input>("CameraState_AddOn_Input");
  r.Add<CameraZoom>("CameraZoom");
  r.Add<SecondOrderDynamicsCameraTarget>("SecondOrderDynamicsCameraTarget");
}
