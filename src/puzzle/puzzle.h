#pragma once
// The note puzzle: notes and sections on the board, the playing field, handling
// feedback, the audio hint, note visuals and the special note shaders' drivers.

#include "puzzle/auditive_support.h"
#include "puzzle/board.h"
#include "puzzle/note_handling.h"
#include "puzzle/note_visuals.h"
#include "puzzle/shader_drivers.h"
#include "puzzle/vevazu_note.h"

class TypeRegistry;
// Registers the board, the handling feedback and the shader drivers (the note
// visuals have RegisterNoteVisualTypes).
void RegisterPuzzleTypes(TypeRegistry& registry);
