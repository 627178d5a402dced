// A clock the test moves by hand that any thread may read, while rests really pass: for tests
// that run the platform object, whose music thread rests between its polls.
#pragma once

#include "core/clock.hpp"
#include "platform/clock.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

class ManualClock : public platform::TickSource {
public:
    ManualClock() {
        platform::setTickSource(this);
        frameClock.reset();
    }
    ~ManualClock() override {
        platform::setTickSource(nullptr);
        frameClock.reset();
    }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(std::uint32_t milliseconds) { millis += milliseconds; }

    std::uint64_t milliseconds() override { return millis; }
    std::uint64_t microseconds() override { return millis * 1000; }
    void rest(unsigned milliseconds) override {
        if (milliseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    std::atomic<std::uint64_t> millis{5000};
};
