// A part of a test run in a child process of its own, for what ends its process (the game's
// end without its display): what it saw comes back through a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

struct ForkedChild {
    pid_t pid = -1;
    int report = -1;
    std::chrono::steady_clock::time_point started;
};

// Runs body in a new child process, which ends with exit code 2 should body return.
ForkedChild forkChild(const std::function<void()>& body);

// In the child: adds text to what the parent reads; the child ends (code 3) when it cannot.
void reportToParent(const std::string& text);

struct ChildEnd {
    // Empty when the child was still running after the guard and was killed.
    std::optional<int> exitCode;
    std::string report;
    double seconds = 0;
};

// Waits for the child to end, at most `guard` after it started (then kills it), and reads what
// it reported. Exit codes of a signal are 128 + its number.
ChildEnd waitForChild(const ForkedChild& child, std::chrono::seconds guard);

// In the child: points each descriptor (standard output, error) at a pipe that is full and that
// nobody reads, as a terminal left behind; the child ends (code 4) when it cannot.
void fillAsAFullTerminal(std::initializer_list<int> descriptors);
