// Timed routines as C++20 coroutines. A component starts one with start_routine(); its
// first step runs at once, and each `co_await wait_seconds{s}` or `co_await next_frame{}`
// hands control back to the world, which resumes it after the wait (scaled game time
// for seconds, so a paused game holds its routines). A routine whose component or object
// goes away is destroyed without resuming.
#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class world;

struct routine {
    struct promise_type {
        world* owner_world = nullptr;
        enum class wait_kind { none, seconds, frame } kind = wait_kind::none;
        double resume_at = 0;               // game time, for seconds
        std::uint64_t suspended_frame = 0;  // never resumed in the frame it suspended in
        std::exception_ptr error;

        // A routine's frame comes from the recycled blocks of its size, like a component's:
        // a routine started again and again (a shake per hit) asks the heap only once.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        routine get_return_object() {
            return routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using handle_type = std::coroutine_handle<promise_type>;

    routine() = default;
    explicit routine(handle_type h) : handle(h) {}
    routine(routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    routine& operator=(routine&& other) noexcept {
        if (this != &other) {
            if (handle) handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    routine(const routine&) = delete;
    routine& operator=(const routine&) = delete;
    ~routine() {
        if (handle) handle.destroy();
    }
    handle_type release() { return std::exchange(handle, {}); }

    handle_type handle{};
};

// Waits this many seconds of scaled game time.
struct wait_seconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(routine::handle_type h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct next_frame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(routine::handle_type h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace engine
