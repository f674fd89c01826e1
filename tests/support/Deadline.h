// Runs a step that must not block (reading a FIFO, a device) with a time budget, so that a reader
// that waits for ever fails its test instead of hanging the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// True when `step` returned within `budget`. On a timeout the step's thread is left behind, blocked;
// the process ends with the test run all the same.
inline bool FinishesWithin(std::function<void()> step,
                           std::chrono::milliseconds budget = std::chrono::seconds(5))
{
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    std::thread([state, step = std::move(step)] {
        step();
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->done.wait_for(lock, budget, [&state] { return state->finished; });
}
