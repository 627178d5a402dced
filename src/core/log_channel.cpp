#include "core/log_channel.hpp"

#include "platform/files.hpp"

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

void LogChannel::write(const std::string& text) {
    if (text.empty())
        return;
    ScopedLock lock(mutex);
    const std::string prefix = logLinePrefix(std::time(nullptr));
    std::string stamped;
    stamped.reserve(text.size() + prefix.size());
    for (const char character : text) {
        if (!lineStarted) {
            stamped += prefix;
            lineStarted = true;
        }
        stamped += character;
        if (character == '\n')
            lineStarted = false;
    }
    // Flushed at once so the log is complete up to the moment the program dies.
    for (std::ostream* stream : streams) {
        *stream << stamped;
        stream->flush();
    }
    for (File& file : files) {
        if (!file.file->isOpen())
            continue;
        // A full disk must not swallow the lines nobody else sees.
        if (!file.failed && !file.file->write(stamped))
            file.failed = true;
        if (file.failed)
            std::cerr << stamped << std::flush;
    }
}
