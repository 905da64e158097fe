#pragma once
// Developer and diagnostic tools: the shortcuts and the two on-screen panels.

#include "devtools/debug_panels.h"
#include "devtools/shortcuts.h"

class TypeRegistry;
// Registers the shortcuts and the panels.
void RegisterDevtoolsTypes(TypeRegistry& registry);
