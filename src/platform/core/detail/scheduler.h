#pragma once
// The routine scheduler behind Component::StartRoutine (internal to the core).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/detail/object.h"
#include "platform/core/detail/routine.h"

class RoutineScheduler {
 public:
  ~RoutineScheduler();
  // Registers the coroutine and runs it up to its first wait; returns its id.
  uint64_t Start(Component& owner, Routine::Handle h, uint64_t parent = 0);
  bool IsRunning(uint64_t id) const;
  void Stop(uint64_t id);
  void StopOwnedBy(const Component& owner);
  void StopOnObject(const SceneObject& object);
  // Resumes what waits for the end of Update (frames, times, predicates).
  void RunAfterUpdate();
  // Resumes what waits for the end of the frame.
  void RunEndOfFrame();
  void Clear();
  size_t Count() const { return records_.size(); }
  // The id of the routine whose body is running now (0 outside routines).
  uint64_t Running() const { return running_; }
  Component* OwnerOf(uint64_t id) const;

 private:
  struct Record {
    uint64_t id = 0, parent = 0;
    Routine::Handle h;
    Component* owner = nullptr;
    Ref<Component> ownerRef;
    bool running = false, stopped = false;
  };
  void Resume(uint64_t id);
  void Finish(uint64_t id, bool completed);
  bool Due(const Record& r, bool endOfFrame) const;

  std::map<uint64_t, std::unique_ptr<Record>> records_;  // ordered by id: deterministic resumption
  uint64_t nextId_ = 1;
  uint64_t running_ = 0;
};
