// The game's two logs: every line stamped with the local time, every write locked and flushed.
#pragma once

#include "platform/threads.hpp"

#include <ctime>
#include <fstream>
#include <list>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

class LogChannel {
public:
    LogChannel();
    explicit LogChannel(const std::string& path);
    explicit LogChannel(std::ostream* stream);
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    // Opens the file emptied; returns false when it cannot be opened (its entry is still
    // kept, swallowing writes).
    bool addFile(const std::string& path);
    void removeFile(const std::string& path);
    void addStream(std::ostream* stream);
    void removeStream(std::ostream* stream);

    // One locked write: formats the value as a stream would and starts a stamped line
    // wherever the text begins one.
    template <typename T> LogChannel& operator<<(const T& value) {
        std::ostringstream text;
        text << value;
        write(text.str());
        return *this;
    }

private:
    struct File {
        std::unique_ptr<std::ofstream> stream;
        std::string name;
    };

    void write(const std::string& text);
    template <typename T> void writeAll(const T& value);

    Mutex mutex;
    std::list<File> files;
    std::vector<std::ostream*> streams;
    bool lineStarted = false;
};

// Progress goes to gameLog ("log.txt"), failures and warnings to errorLog ("errors.txt").
// Never destroyed, so the destructors of other globals may still log.
extern LogChannel& gameLog;
extern LogChannel& errorLog;

// The line prefix for a calendar time: "(" + ctime without its newline + "): ".
std::string logLinePrefix(std::time_t when);
