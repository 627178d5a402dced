#include "core/log_channel.hpp"

#include "platform/files.hpp"
#include "platform/lost_display.hpp"

#include <chrono>
#include <ctime>
#include <iostream>

namespace {

LogChannel& consoleChannel(std::ostream* stream) {
    return *new LogChannel(stream);
}

} // namespace

LogChannel& gameLog = consoleChannel(&std::cout);
LogChannel& errorLog = consoleChannel(&std::cerr);

std::string logLinePrefix(std::time_t when) {
    char stamp[32] = "";
    ctime_r(&when, stamp);
    std::string text(stamp);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return "(" + text + "): ";
}

LogChannel::LogChannel() = default;

LogChannel::LogChannel(const std::string& path) {
    addFile(path);
}

LogChannel::LogChannel(std::ostream* stream) {
    addStream(stream);
}

LogChannel::~LogChannel() = default;

bool LogChannel::addFile(const std::string& path) {
    ScopedLock lock(mutex);
    auto file = std::make_unique<platform::LogFile>();
    const bool opened = file->open(path);
    files.push_front(File{std::move(file), path});
    return opened;
}

void LogChannel::removeFile(const std::string& path) {
    ScopedLock lock(mutex);
    for (auto file = files.begin(); file != files.end(); ++file) {
        if (file->name == path) {
            files.erase(file);
            return;
        }
    }
}

void LogChannel::addStream(std::ostream* stream) {
    ScopedLock lock(mutex);
    streams.push_back(stream);
}

void LogChannel::removeStream(std::ostream* stream) {
    ScopedLock lock(mutex);
    for (auto entry = streams.rbegin(); entry != streams.rend(); ++entry) {
        if (*entry == stream) {
            streams.erase(std::next(entry).base());
            return;
        }
    }
}

namespace {

// How long a line of the game's end waits for a lock whose holder may never let it go.
constexpr auto endingLockWait = std::chrono::seconds(1);

// Stamps each line that text begins, as the channel's line state says.
std::string stamped(const std::string& text, bool& lineStarted) {
    const std::string prefix = logLinePrefix(std::time(nullptr));
    std::string lines;
    lines.reserve(text.size() + prefix.size());
    for (const char character : text) {
        if (!lineStarted) {
            lines += prefix;
            lineStarted = true;
        }
        lines += character;
        if (character == '\n')
            lineStarted = false;
    }
    return lines;
}

// The descriptor behind the standard streams, which the game's end writes to without waiting;
// -1 for any other.
int terminalOf(const std::ostream* stream) {
    if (stream == &std::cout)
        return 1;
    if (stream == &std::cerr || stream == &std::clog)
        return 2;
    return -1;
}

} // namespace

void LogChannel::write(const std::string& text) {
    if (text.empty())
        return;
    if (platform::lostDisplayEndingRuns()) {
        writeWhileEnding(text);
        return;
    }
    ScopedLock lock(mutex);
    const std::string lines = stamped(text, lineStarted);
    // Flushed at once so the log is complete up to the moment the program dies.
    for (std::ostream* stream : streams) {
        *stream << lines;
        stream->flush();
    }
    for (File& file : files) {
        if (!file.file->isOpen())
            continue;
        // A full disk must not swallow the lines nobody else sees.
        if (!file.failed && !file.file->write(lines))
            file.failed = true;
        if (file.failed)
            std::cerr << lines << std::flush;
    }
}

void LogChannel::writeWhileEnding(const std::string& text) {
    // The holder may be a main thread that stopped, or a thread blocked on a terminal nobody
    // reads: after a moment the line goes without the lock, touching none of the channel's
    // state, and no terminal is waited for.
    const bool locked = mutex.tryToLockFor(endingLockWait);
    bool lineStartedHere = false;
    const std::string lines = stamped(text, locked ? lineStarted : lineStartedHere);
    for (std::ostream* stream : streams) {
        if (const int terminal = terminalOf(stream); terminal >= 0) {
            (void)platform::writeIfReady(terminal, lines);
        } else if (locked) {
            *stream << lines;
            stream->flush();
        }
    }
    for (File& file : files) {
        if (!file.file->isOpen())
            continue;
        const bool written = (!locked || !file.failed) && file.file->write(lines);
        if (!written && locked)
            file.failed = true;
        if (!written)
            (void)platform::writeIfReady(2, lines);
    }
    if (locked)
        mutex.unlock();
    platform::endingMovedOn();
}
