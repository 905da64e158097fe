#pragma once
// The game camera: the state machine with its follow, drag, waiting and framing
// states, the framing components, the add-ons and the zoom.

#include "input/camera/camera_addons.h"
#include "input/camera/camera_framing.h"
#include "input/camera/camera_states.h"

void RegisterCameraTypes(TypeRegistry& registry);
