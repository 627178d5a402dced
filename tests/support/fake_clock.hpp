// A clock the test moves by hand; installed for its lifetime, with frameClock restarted on it.
#pragma once

#include "platform/clock.hpp"

#include <cstdint>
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
    void rest(unsigned milliseconds) override { rests.push_back(milliseconds); }

    // The two readings have separate origins, as on a real machine; tests may set either.
    std::uint64_t millis = 5000;
    std::uint64_t micros = 123456789;
    std::uint64_t microsCarry = 0;
    std::vector<unsigned> rests;
};
