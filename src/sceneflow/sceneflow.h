#pragma once
// Scene flow, menus, diary and settings UI: the level catalogue, scene loading
// with the level music, the start menu and the level-flow helpers, the interface
// motion helpers, UI selection with gamepad navigation and UI mode, the diary
// with its pages, bookmarks and stickers, and the graphics, volume and language
// settings with the diary's settings page.

#include "sceneflow/audio_settings.h"
#include "sceneflow/diary.h"
#include "sceneflow/diary_pages.h"
#include "sceneflow/diary_settings.h"
#include "sceneflow/graphics_settings.h"
#include "sceneflow/language_settings.h"
#include "sceneflow/level_catalogue.h"
#include "sceneflow/scene_handler.h"
#include "sceneflow/start_menu.h"
#include "sceneflow/ui_mode.h"
#include "sceneflow/ui_motion.h"
#include "sceneflow/ui_selection.h"
#include "story/talk_zones.h"

class TypeRegistry;
// Registers every type of the folder (RegisterSceneflowUiTypes included).
void RegisterSceneflowTypes(TypeRegistry& registry);
