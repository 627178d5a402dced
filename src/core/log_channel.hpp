// The game's two logs: every line stamped with the local time; each statement is written
// whole, under one lock, and flushed. While the game ends without its display, a line waits
// for the lock a moment only, and for no terminal.
#pragma once

#include "platform/threads.hpp"

#include <ctime>
#include <list>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
class LogFile;
}

class LogChannel {
public:
    LogChannel();
    explicit LogChannel(const std::string& path);
    explicit LogChannel(std::ostream* stream);
    ~LogChannel();
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    // Opens the file emptied, replacing a link in its place rather than following it;
    // returns false when it cannot be opened or is no regular file (its entry is still kept,
    // swallowing writes). Once a write to an opened file fails, as on a full disk, its lines
    // go to standard error instead.
    bool addFile(const std::string& path);
    void removeFile(const std::string& path);
    void addStream(std::ostream* stream);
    void removeStream(std::ostream* stream);

    class Line;

    // Starts a statement: `log << a << b << "\n"` gathers its text in a temporary that writes
    // it once, at the end of the full expression, so threads never split a statement.
    template <typename T> Line operator<<(const T& value);

private:
    struct File {
        std::unique_ptr<platform::LogFile> file;
        std::string name;
        bool failed = false;
    };

    // One locked write; starts a stamped line wherever the text begins one.
    void write(const std::string& text);
    // The same while the game ends without its display, waiting on nobody for long.
    void writeWhileEnding(const std::string& text);

    Mutex mutex;
    std::list<File> files;
    std::vector<std::ostream*> streams;
    bool lineStarted = false;
};

// The text of one statement, each value formatted as a fresh stream would.
class LogChannel::Line {
public:
    template <typename T> Line(LogChannel& channel, const T& value) : channel(channel) {
        *this << value;
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line() { channel.write(text); }

    template <typename T> Line& operator<<(const T& value) {
        std::ostringstream formatted;
        formatted << value;
        text += formatted.str();
        return *this;
    }

private:
    LogChannel& channel;
    std::string text;
};

template <typename T> LogChannel::Line LogChannel::operator<<(const T& value) {
    return Line(*this, value);
}

// Progress goes to gameLog ("log.txt"), failures and warnings to errorLog ("errors.txt").
// Never destroyed, so the destructors of other globals may still log.
extern LogChannel& gameLog;
extern LogChannel& errorLog;

// The line prefix for a calendar time: "(" + ctime without its newline + "): ".
std::string logLinePrefix(std::time_t when);
