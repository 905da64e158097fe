#pragma once
// The note puzzle: notes and sections on the board, the playing field, handling
// feedback, the section condition, the celebration and the level end, the audio
// hint, note visuals, the special note shaders' drivers, note reveals with the
// tutorial, and the pond's note watering.

#include "puzzle/auditive_support.h"
#include "puzzle/board.h"
#include "puzzle/celebration.h"
#include "puzzle/level_record.h"
#include "puzzle/note_handling.h"
#include "puzzle/note_reveal.h"
#include "puzzle/note_visuals.h"
#include "puzzle/pond_watering.h"
#include "puzzle/section_condition.h"
#include "puzzle/shader_drivers.h"
#include "puzzle/vevazu_note.h"

class TypeRegistry;
// Registers the board, the handling feedback, the section condition, the
// celebration and level end, the shader drivers, the reveals and the pond
// watering (the note visuals have RegisterNoteVisualTypes).
void RegisterPuzzleTypes(TypeRegistry& registry);
