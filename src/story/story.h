#pragma once
// Story and dialogue: the ink story wrapper, speakers and their voice babble, the
// speech bubbles and their pool, the dialogue runner with its dialogue events, speaker
// hints, talk zones, dialogue starters, story triggers and the knot condition.

#include "story/dialogue_events.h"
#include "story/dialogue_handler.h"
#include "story/dialogue_hints.h"
#include "story/dialogue_starters.h"
#include "story/knot_condition.h"
#include "story/speaker.h"
#include "story/speechbubble.h"
#include "story/speechbubble_handler.h"
#include "story/story_services.h"
#include "story/story_triggers.h"
#include "story/story_wrapper.h"
#include "story/talk_zones.h"

class TypeRegistry;
// Registers the dialogue's types and the story's scene components (the story wrapper
// has RegisterStoryTypes).
void RegisterDialogueTypes(TypeRegistry& registry);
