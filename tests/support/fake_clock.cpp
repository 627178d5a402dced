/*
 * Installs itself as tick source for its lifetime, restarting frameClock on both changes.
 */
#include "support/fake_clock.hpp"

#include "core/clock.hpp"

FakeClock::FakeClock() {
    platform::setTickSource(this);
    frameClock.reset();
}

FakeClock::~FakeClock() {
    platform::setTickSource(nullptr);
    frameClock.reset();
}
