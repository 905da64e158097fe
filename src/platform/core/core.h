#pragma once
// The engine core: objects and references, scene objects with transforms,
// components and their lifecycle, timed routines, events, time, the log,
// random numbers, maths and the position constraint. Everything runs on the main thread.

#include "platform/core/detail/constraint.h"
#include "platform/core/detail/engine.h"
#include "platform/core/detail/event.h"
#include "platform/core/detail/log.h"
#include "platform/core/detail/maths.h"
#include "platform/core/detail/object.h"
#include "platform/core/detail/routine.h"
#include "platform/core/detail/time.h"
#include "platform/core/detail/utf8.h"

// Finds components of a type over all loaded scenes (active objects only unless asked).
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Engine::Current() ? Engine::Current()->FindObjectsOfType<T>(includeInactive) : std::vector<T*>{};
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current() ? Engine::Current()->FindObjectOfType<T>(includeInactive) : nullptr;
}
