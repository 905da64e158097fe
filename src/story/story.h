#pragma once
// Story and dialogue: the ink story wrapper, speakers and their voice babble, the
// speech bubbles and their pool, and the dialogue runner with its dialogue events.

#include "story/dialogue_events.h"
#include "story/dialogue_handler.h"
#include "story/speaker.h"
#include "story/speechbubble.h"
#include "story/speechbubble_handler.h"
#include "story/story_wrapper.h"

class TypeRegistry;
// Registers the dialogue's types (the story wrapper has RegisterStoryTypes).
void RegisterDialogueTypes(TypeRegistry& registry);
