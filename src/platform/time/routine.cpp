/*
 * Suspending routines note in their promise which clock they wait on and the time they wait for.
 */
#include "platform/time/routine.h"

#include "platform/engine/world.h"

namespace engine {

void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().wait = WaitKind::GameTime;
    // At game time 5, waiting 2 seconds sets until to 7.
    h.promise().until = World::current().clock().time() + seconds;
}

void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().wait = WaitKind::RealTime;
    h.promise().until = World::current().clock().unscaledTime() + seconds;
}

}  // namespace engine
