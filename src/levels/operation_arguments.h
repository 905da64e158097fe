#pragma once
// Arguments of the operations configured events call on level components.

#include "platform/content/content.h"
#include "platform/core/core.h"

// An operation's object argument as a component of type T: the component
// itself, or the first T on a scene object named instead.
template <class T>
T* ComponentArgument(const Value& v) {
  if (T* t = ValueAs<T*>(v)) return t;
  SceneObject* o = ValueAs<SceneObject*>(v);
  return o ? o->GetComponent<T>() : nullptr;
}
