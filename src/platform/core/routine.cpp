/*
 * Runs coroutines as cooperative routines owned by components. Each awaitable writes into the
 * promise what it waits for, and the scheduler checks those notes after update and at the end of
 * the frame, resuming what is due. The scheduler's records own the coroutine frames: Start adds a
 * record and runs the body to its first wait, Resume continues it, and Finish removes it, stops
 * its children and wakes its waiters. Bodies may start or stop routines while they run, so loops
 * collect ids first and look each one up again before using it.
 */
#include <algorithm>
#include <exception>

#include "platform/core/core.h"
#include "platform/core/detail/hooks.h"
#include "platform/core/detail/scheduler.h"

namespace {
// Needs a current engine, so these awaits may be reached only while one exists.
Engine::TimeState& T() { return Engine::Current()->TimeData(); }
}  // namespace

// Rethrows to learn the type, logs and swallows the exception. The coroutine then reaches its end,
// so Resume treats it as completed and its waiters carry on.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("Routine ended by an unknown exception");
  }
}

// The frame held so far is destroyed first, and the source is emptied so that one Routine alone
// destroys the new one.
Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

// Awaiting a routine starts it as a child of the waiting one, so stopping the parent stops it too.
// Returning false means the parent does not suspend; that happens when there is no scheduler or
// live owner, in which case the child's frame is destroyed here.
bool Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
  auto& pp = parent.promise();
  RoutineScheduler* s = pp.scheduler;
  Component* owner = s ? s->OwnerOf(pp.id) : nullptr;
  Handle child = Release();
  if (!s || !owner) {
    if (child) child.destroy();
    return false;
  }
  uint64_t id = s->Start(*owner, child, pp.id);
  if (!s->IsRunning(id)) return false;  // finished synchronously: carry on at once
  pp.wait = RoutineWait::Routine;
  pp.waitingFor = id;
  return true;
}

bool RoutineHandle::IsRunning() const {
  Engine* e = Engine::Current();
  return id_ != 0 && e && e->Routines().IsRunning(id_);
}

void RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().wait = RoutineWait::Routine;
  h.promise().waitingFor = id_;
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().wait = RoutineWait::NextFrame;
  // Due asks for a later frame than this one: a wait begun in frame 10 ends in frame 11 at the
  // earliest.
  h.promise().waitFrame = T().frameCount;
}
void WaitForEndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().wait = RoutineWait::EndOfFrame;
  h.promise().waitFrame = T().frameCount;
}
void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().wait = RoutineWait::ScaledTime;
  h.promise().waitFrame = T().frameCount;
  // Counted on the game clock: 1.5 seconds awaited at game time 5.0 end at 6.5. Even a wait of 0
  // lasts until a later frame because of waitFrame.
  h.promise().until = T().gameTime + static_cast<double>(seconds);
}
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  h.promise().wait = RoutineWait::RealTime;
  h.promise().waitFrame = T().frameCount;
  h.promise().until = Time::RealtimeSinceStartup() + static_cast<double>(seconds);
}
void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
  h.promise().wait = RoutineWait::Predicate;
  h.promise().waitFrame = T().frameCount;
  h.promise().predicate = std::move(predicate);
  // Tells Due which answer ends the wait: false here resumes once the predicate is true, while
  // WaitWhile sets true and resumes once it is false.
  h.promise().predicateWhile = false;
}
void WaitWhile::await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
  h.promise().wait = RoutineWait::Predicate;
  h.promise().waitFrame = T().frameCount;
  h.promise().predicate = std::move(predicate);
  h.promise().predicateWhile = true;
}

// ---------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
  // Destroying a frame runs the destructors of its locals, which may call back into the scheduler.
  // Moving the map out first lets them find it empty instead of changing the map being walked.
  auto records = std::move(records_);
  records_.clear();
  for (auto& [id, r] : records)
    if (r->h) r->h.destroy();
}

Component* RoutineScheduler::OwnerOf(uint64_t id) const {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : it->second->ownerRef.Get();
}

// Runs the body at once up to its first wait, so the routine may already be over when the id is
// returned. The record is stored before Resume, which finds it by id.
uint64_t RoutineScheduler::Start(Component& owner, Routine::Handle h, uint64_t parent) {
  uint64_t id = nextId_++;
  auto r = std::make_unique<Record>();
  r->id = id;
  r->parent = parent;
  r->h = h;
  // The plain pointer serves to compare addresses; ownerRef tells whether the component still
  // lives.
  r->owner = &owner;
  r->ownerRef = &owner;
  h.promise().id = id;
  h.promise().scheduler = this;
  records_[id] = std::move(r);
  Resume(id);
  return id;
}

// A stopped routine counts as not running even while its body is still on the call stack.
bool RoutineScheduler::IsRunning(uint64_t id) const {
  auto it = records_.find(id);
  return it != records_.end() && !it->second->stopped;
}

void RoutineScheduler::Resume(uint64_t id) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  Record& r = *it->second;
  // A running coroutine must not be resumed again, so it is left alone. One that is stopped or has
  // lost its owner is cleaned up instead.
  if (r.stopped || r.running || !r.ownerRef) {
    if (!r.running) Finish(id, false);
    return;
  }
  // Clears the old wait before the body runs, so that whatever it awaits next starts from a clean
  // note.
  r.h.promise().wait = RoutineWait::None;
  r.h.promise().predicate = nullptr;
  r.running = true;
  // Resumes nest when a body starts another routine, so the outer id is restored afterwards.
  uint64_t outer = running_;
  running_ = id;
  r.h.resume();
  running_ = outer;
  // The record may have been stopped (but not freed) while its body ran.
  auto again = records_.find(id);
  if (again == records_.end()) return;
  Record& rr = *again->second;
  rr.running = false;
  if (rr.h.done()) Finish(id, true);
  else if (rr.stopped) Finish(id, false);
}

// Takes the record out of the map before destroying the frame, so code run by that destruction no
// longer finds the id and a repeated Finish returns at the lookup. Children and waiters are listed
// first because Stop and Resume change the map.
void RoutineScheduler::Finish(uint64_t id, bool completed) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  std::unique_ptr<Record> r = std::move(it->second);
  records_.erase(it);
  if (r->h) r->h.destroy();
  // Children started by this routine end with it.
  std::vector<uint64_t> children;
  for (auto& [cid, c] : records_)
    if (c->parent == id) children.push_back(cid);
  for (uint64_t c : children) Stop(c);
  // A stopped routine wakes nobody here. Its waiters are found by Due in a later RunAfterUpdate,
  // since IsRunning is then false.
  if (!completed) return;
  // Whoever waited for this routine carries on at once.
  std::vector<uint64_t> waiters;
  for (auto& [wid, w] : records_)
    if (!w->running && !w->stopped && w->h.promise().wait == RoutineWait::Routine && w->h.promise().waitingFor == id)
      waiters.push_back(wid);
  for (uint64_t w : waiters) Resume(w);
}

void RoutineScheduler::Stop(uint64_t id) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  // A frame may be destroyed only while suspended. A routine that stops itself is therefore just
  // marked, and Resume finishes it once the body gives up control.
  it->second->stopped = true;
  if (!it->second->running) Finish(id, false);
}

void RoutineScheduler::StopOwnedBy(const Component& owner) {
  std::vector<uint64_t> ids;
  // Compares the stored address and not ownerRef, so it also matches when the reference no longer
  // resolves.
  for (auto& [id, r] : records_)
    if (r->owner == &owner) ids.push_back(id);
  for (uint64_t id : ids) Stop(id);
}

void RoutineScheduler::StopOnObject(const SceneObject& object) {
  if (records_.empty()) return;
  std::vector<uint64_t> ids;
  // ownerRef must be checked first, because owner is dereferenced right after it.
  for (auto& [id, r] : records_)
    if (r->ownerRef && &r->owner->Owner() == &object) ids.push_back(id);
  for (uint64_t id : ids) Stop(id);
}

bool RoutineScheduler::Due(const Record& r, bool endOfFrame) const {
  const auto& p = r.h.promise();
  const auto& t = Engine::Current()->TimeData();
  if (endOfFrame) return p.wait == RoutineWait::EndOfFrame;
  // Waiting for another routine is exempt from the later-frame rule, so it can end in the frame it
  // began.
  if (t.frameCount <= p.waitFrame && p.wait != RoutineWait::Routine) return false;
  switch (p.wait) {
    case RoutineWait::NextFrame: return true;
    case RoutineWait::ScaledTime: return t.gameTime >= p.until;
    case RoutineWait::RealTime: return Time::RealtimeSinceStartup() >= p.until;
    case RoutineWait::Predicate: return p.predicate && (p.predicate() != p.predicateWhile);
    case RoutineWait::Routine: return !IsRunning(p.waitingFor);
    // Covers EndOfFrame as well, which leaves those routines to RunEndOfFrame.
    default: return false;
  }
}

void RoutineScheduler::RunAfterUpdate() {
  if (records_.empty()) return;
  std::vector<uint64_t> ids;
  ids.reserve(records_.size());
  // Works on a snapshot of ids: routines started during the pass are not visited until the next
  // one, and those that ended meanwhile are skipped.
  for (auto& [id, r] : records_) ids.push_back(id);
  for (uint64_t id : ids) {
    auto it = records_.find(id);
    if (it == records_.end()) continue;
    Record& r = *it->second;
    if (r.running) continue;
    if (r.stopped || !r.ownerRef) {
      Finish(id, false);
      continue;
    }
    if (Due(r, false)) Resume(id);
  }
}

void RoutineScheduler::RunEndOfFrame() {
  if (records_.empty()) return;
  std::vector<uint64_t> ids;
  // Each id is listed once, so a routine that awaits the end of the frame again is not resumed
  // twice by this loop.
  for (auto& [id, r] : records_)
    if (r->h.promise().wait == RoutineWait::EndOfFrame) ids.push_back(id);
  for (uint64_t id : ids) {
    auto it = records_.find(id);
    if (it != records_.end() && !it->second->running && Due(*it->second, true)) Resume(id);
  }
}

// ---------------------------------------------------------------------------
// Component's routine API

RoutineHandle Component::StartRoutine(Routine routine) {
  Engine* e = Engine::Current();
  // From here the frame belongs to this function, so each way out must destroy it or pass it to
  // the scheduler.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (!e || !owner_ || !owner_->ActiveInHierarchy() || IsDestroyed()) {
    h.destroy();
    Log::Error("Routine could not be started on '" + (owner_ ? owner_->Name() : std::string("?")) +
               "' because the object is inactive");
    return {};
  }
  return RoutineHandle(e->Routines().Start(*this, h));
}

void Component::StopRoutine(RoutineHandle& handle) {
  if (Engine* e = Engine::Current(); e && handle.Id()) e->Routines().Stop(handle.Id());
  // The handle is cleared even if there is no engine to stop anything.
  handle.Clear();
}

void Component::StopAllRoutines() {
  if (Engine* e = Engine::Current()) e->Routines().StopOwnedBy(*this);
}

namespace {
// The operation is taken by value so that the text lives in the coroutine frame through the wait.
// self can be used afterwards because Resume does not continue a routine whose owner is gone.
Routine InvokeAfter(Component* self, std::string operation, float seconds) {
  co_await WaitForSeconds{seconds};
  if (!CoreHooks::Get().invokeOperation || !CoreHooks::Get().invokeOperation(*self, operation))
    Log::Error("Invoke: '" + self->Owner().Name() + "' has no operation '" + operation + "'");
}
}  // namespace

void Component::Invoke(const std::string& operation, float seconds) {
  StartRoutine(InvokeAfter(this, operation, seconds));
}
