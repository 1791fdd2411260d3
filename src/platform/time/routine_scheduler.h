#pragma once
// When routines resume: each waits for game time, real time or the next frame of the clock, and
// resumes at most once a frame, never in the frame that started or last resumed it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/time/clock.h"
#include "platform/time/routine.h"

namespace engine {

class Component;

class RoutineScheduler {
  public:
    // A routine that has run up to its first wait, owned by `owner` (id `ownerId`).
    void add(Component& owner, std::uint64_t ownerId, Routine routine, long frame);
    void stop(std::uint64_t ownerId);
    // Stops the routines whose owner no longer runs them (gone, or on an inactive object).
    void stopWhere(const std::function<bool(const Component&)>& ownerStopped);
    std::size_t count() const;
    // Resumes the routines due at the clock's time; one that ends with an error is reported
    // like a failed step.
    void run(const FrameClock& clock);
    // Forgets stopped routines (none is running then).
    void dropStopped();
    void clear() { slots_.clear(); }

  private:
    struct Slot {
        Slot(Routine r, Component* o, std::uint64_t id, long frame)
            : routine(std::move(r)), owner(o), ownerId(id), lastFrame(frame) {}
        Routine routine;
        Component* owner;
        std::uint64_t ownerId;
        long lastFrame;
        bool running = false;
        bool cancelled = false;
    };
    std::vector<std::unique_ptr<Slot>> slots_;
};

// Logs the error a routine ended with, if any.
void reportRoutineError(const Component& owner, const std::exception_ptr& error);

}  // namespace engine
