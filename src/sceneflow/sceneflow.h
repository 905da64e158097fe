#pragma once
// Scene flow, menus, diary and settings UI: the interface motion helpers, and the
// graphics, volume and language settings with the diary's settings page.

#include "sceneflow/audio_settings.h"
#include "sceneflow/diary_settings.h"
#include "sceneflow/graphics_settings.h"
#include "sceneflow/language_settings.h"
#include "sceneflow/ui_motion.h"

class TypeRegistry;
// Registers every type of the folder (RegisterSceneflowUiTypes included).
void RegisterSceneflowTypes(TypeRegistry& registry);
