// A clock the test moves by hand; installed for its lifetime, with frameClock restarted on it.
#pragma once

#include "platform/clock.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

class FakeClock : public platform::TickSource {
public:
    FakeClock();
    ~FakeClock() override;

    // Moves both readings on.
    void advance(std::uint32_t milliseconds) { advanceMicros(std::uint64_t(milliseconds) * 1000); }
    void advanceMicros(std::uint64_t micros) {
        millis += (microsCarry + micros) / 1000;
        microsCarry = (microsCarry + micros) % 1000;
        this->micros += micros;
    }

    std::uint64_t milliseconds() override { return millis; }
    std::uint64_t microseconds() override { return micros; }
    // Only the test's own thread is recorded. Another (a Conf's music thread) waiting on time
    // that only the test moves would spin and race on the record: it rests a real moment.
    void rest(unsigned milliseconds) override {
        if (std::this_thread::get_id() == owner)
            rests.push_back(milliseconds);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The two readings have separate origins, as on a real machine; tests may set either.
    // Other threads read them while the test moves them.
    std::atomic<std::uint64_t> millis{5000};
    std::atomic<std::uint64_t> micros{123456789};
    std::uint64_t microsCarry = 0;
    std::vector<unsigned> rests;
    const std::thread::id owner = std::this_thread::get_id();
};

// A clock on which a rest takes the time it asks for.
class RestingClock : public FakeClock {
public:
    void rest(unsigned milliseconds) override {
        FakeClock::rest(milliseconds);
        advance(milliseconds);
    }
};
