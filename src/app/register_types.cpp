// The one place where every subsystem registers its types.
#include "app/app.h"
#include "foundation/foundation.h"

void RegisterAllTypes(TypeRegistry& registry) {
  RegisterFoundationTypes(registry);
}
