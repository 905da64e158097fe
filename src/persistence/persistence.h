#pragma once
// Persistence, settings and platform services: the file store, the save record
// and its handler with cloud synchronisation, the cloud slot, the platform
// account with achievements, the player settings and the components that apply them.

#include "persistence/accessibility.h"
#include "persistence/accessibility_items.h"
#include "persistence/account.h"
#include "persistence/cloud_save.h"
#include "persistence/data_service.h"
#include "persistence/save_data.h"
#include "persistence/save_handler.h"
#include "persistence/sign_in_button.h"

class TypeRegistry;
void RegisterPersistenceTypes(TypeRegistry& registry);
