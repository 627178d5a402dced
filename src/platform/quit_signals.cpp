/*
 * Turns SIGINT, SIGTERM and SIGHUP into setting an atomic flag. Catches form a stack: each catch
 * pushes its flag and the handlers it replaced, and `target` always points at the top flag.
 * releaseQuitSignals pops an entry and puts its handlers back; forgetQuitSignals pops without
 * touching handlers.
 */
#include "platform/quit_signals.hpp"

#include <signal.h>

#include <array>
#include <vector>

namespace platform {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free,
              "the handler may only touch a lock-free flag");

constexpr std::array<int, 3> quitSignals{SIGINT, SIGTERM, SIGHUP};

struct Saved {
    std::atomic<bool>* flag;
    std::array<struct sigaction, quitSignals.size()> handlers;
};

// Only the main thread catches and releases; the handler reads nothing but `target`.
std::vector<Saved> saved;
std::atomic<std::atomic<bool>*> target{nullptr};

void onQuitSignal(int number) {
    std::atomic<bool>* flag = target.load();
    // exchange returns the earlier value, so only the first request returns here. A flag already
    // set, or no target at all, falls through to the default action.
    if (flag && !flag->exchange(true))
        return;
    // A second request while shutting down: the player means it.
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace

void catchQuitSignals(std::atomic<bool>& flag) {
    Saved entry{&flag, {}};
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Set before the handlers go in, so a signal arriving between the sigaction calls already
    // finds this flag.
    target = &flag;
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        sigaction(quitSignals[i], &action, &entry.handlers[i]);
    saved.push_back(entry);
}

void releaseQuitSignals() {
    if (saved.empty())
        return;
    const Saved entry = saved.back();
    saved.pop_back();
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        sigaction(quitSignals[i], &entry.handlers[i], nullptr);
    target = saved.empty() ? nullptr : saved.back().flag;
}

void forgetQuitSignals() {
    if (saved.empty())
        return;
    saved.pop_back();
    target = saved.empty() ? nullptr : saved.back().flag;
}

void ignoreBrokenPipes() {
    signal(SIGPIPE, SIG_IGN);
}

} // namespace platform
