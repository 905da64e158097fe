#pragma once
// Input and interaction: the input hub and its pointer states, lead walking and
// puzzle mode for keys and gamepads, the device kind and the input adapters, the
// tap targets and the gamepad selector with its outlines. The camera has its own umbrella, input/camera/camera.h.

#include "input/input_devices.h"
#include "input/input_hub.h"
#include "input/interactable_outline.h"
#include "input/interaction.h"
#include "input/pointer_states.h"
#include "input/puzzle_mode.h"

// Registers the hub, the states, the device adapters and the interaction types.
void RegisterInputTypes(TypeRegistry& registry);
