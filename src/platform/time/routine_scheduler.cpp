/*
 * Keeps suspended routines in slots and, on each run, resumes those whose wait is over. Stopping
 * marks a slot cancelled and dropStopped erases it later, so a routine may stop itself while it is
 * being resumed. An error left in a finished routine's promise is reported against its owner.
 */
#include "platform/time/routine_scheduler.h"

#include <algorithm>

#include "platform/engine/world.h"

namespace engine {

void reportRoutineError(const Component& owner, const std::exception_ptr& error) {
    if (!error) return;
    // An exception_ptr gives up its message only by being rethrown and caught.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reportStepError(owner, "routine", e.what());
    } catch (...) {
        reportStepError(owner, "routine", "unknown error");
    }
}

void RoutineScheduler::add(Component& owner, std::uint64_t ownerId, Routine routine, long frame) {
    slots_.push_back(std::make_unique<Slot>(std::move(routine), &owner, ownerId, frame));
}

void RoutineScheduler::stop(std::uint64_t ownerId) {
    for (auto& slot : slots_)
        if (slot->ownerId == ownerId) slot->cancelled = true;
}

void RoutineScheduler::stopWhere(const std::function<bool(const Component&)>& ownerStopped) {
    for (auto& slot : slots_)
        if (ownerStopped(*slot->owner)) slot->cancelled = true;
}

std::size_t RoutineScheduler::count() const {
    return std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s->cancelled; });
}

namespace {
bool due(const Routine::promise_type& p, const FrameClock& clock) {
    switch (p.wait) {
        case WaitKind::GameTime:
            return clock.time() >= p.until;
        case WaitKind::RealTime:
            return clock.unscaledTime() >= p.until;
        case WaitKind::NextFrame:
        case WaitKind::None:
            return true;
    }
    return true;
}
}  // namespace

void RoutineScheduler::run(const FrameClock& clock) {
    // Routines started by these resumes wait for the next frame.
    std::size_t n = slots_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The slot lives on the heap, so this pointer stays good when the resumed routine starts
        // another and slots_ grows.
        Slot* slot = slots_[i].get();
        if (slot->cancelled || slot->lastFrame == clock.frameCount()) continue;
        auto& p = slot->routine.promise();
        if (!due(p, clock)) continue;
        slot->running = true;
        // Cleared before resuming, because the routine sets its next wait during the resume;
        // clearing afterwards would erase it.
        p.wait = WaitKind::None;
        slot->routine.resume();
        slot->running = false;
        slot->lastFrame = clock.frameCount();
        if (slot->routine.done()) {
            reportRoutineError(*slot->owner, p.error);
            slot->cancelled = true;
        }
    }
    dropStopped();
}

void RoutineScheduler::dropStopped() {
    // A slot in mid-resume stays, since destroying a coroutine that is not suspended is undefined.
    std::erase_if(slots_, [](const auto& s) { return s->cancelled && !s->running; });
}

}  // namespace engine
