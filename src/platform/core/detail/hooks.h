#pragma once
// Hooks the content layer installs into the core (the core cannot depend on it).

#include <functional>
#include <string>

class Object;

struct CoreHooks {
  // The registered type name of an object ("" when unregistered).
  std::function<std::string(const Object&)> typeName;
  // Calls a registered operation without argument by name; false when unknown.
  std::function<bool(Object&, const std::string&)> invokeOperation;
  static CoreHooks& Get();
};
