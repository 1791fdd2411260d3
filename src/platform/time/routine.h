#pragma once
// Routines: resumable work of a component, written as C++20 coroutines. A routine runs at once
// up to its first wait and then resumes in the first frame after the wait has passed (after the
// every-frame steps). It ends with its component, or when the component's object is deactivated.
#include <coroutine>
#include <exception>

namespace engine {

enum class WaitKind { None, GameTime, RealTime, NextFrame };

class Routine {
  public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    promise_type& promise() const { return handle_.promise(); }
    void resume() { handle_.resume(); }

  private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    std::coroutine_handle<promise_type> handle_;
};

// co_await WaitForSeconds{2}: seconds of game time (frozen while the time scale is 0).
struct WaitForSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

// co_await WaitForSecondsRealtime{2}: seconds of real (unscaled) time.
struct WaitForSecondsRealtime {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

// co_await NextFrame{}: resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
        h.promise().wait = WaitKind::NextFrame;
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
