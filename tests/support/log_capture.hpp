// Copies what a log channel writes while it lives, one text per stamped line.
#pragma once

#include "core/log_channel.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

class LogCapture {
public:
    explicit LogCapture(LogChannel& channel) : channel(channel) { channel.addStream(&out); }
    ~LogCapture() { channel.removeStream(&out); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines without their time prefix.
    std::vector<std::string> lines() const {
        std::vector<std::string> bodies;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) {
            const auto start = line.find("): ");
            bodies.push_back(start == std::string::npos ? line : line.substr(start + 3));
        }
        return bodies;
    }
    bool has(const std::string& line) const {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // Everything written, stamps and line ends included.
    std::string raw() const { return out.str(); }
    int count(const std::string& line) const {
        const auto all = lines();
        return int(std::count(all.begin(), all.end(), line));
    }

private:
    LogChannel& channel;
    std::ostringstream out;
};
