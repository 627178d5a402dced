/*
 * Runner forwards each call to a PosixData, which owns the child process started in its
 * constructor: write hands the text to the child's input with a per-write timeout, and destroying
 * the data closes that input. Without data, Runner reports a failed write and a finished child.
 */
#include "app/runner.hpp"

#include "core/log_channel.hpp"
#include "platform/process.hpp"

#include <cerrno>
#include <cstring>

namespace {

class PosixData : public Runner::Data {
public:
    PosixData(const std::string& path, const std::vector<std::string>& arguments,
              int writeTimeoutMs)
        : path(path), child(path, arguments), writeTimeoutMs(writeTimeoutMs) {}

    // Closing the input only lets the child see the end of its input; a failure is logged and
    // never thrown from the destructor.
    ~PosixData() override {
        if (!child.closeInput())
            errorLog << "Close pipe failed\n";
    }

    bool write(const std::string& text) override {
        if (!child.running())
            return false;
        // The zero byte goes with the text: c_str() guarantees it is there.
        if (child.write(text.c_str(), text.size() + 1, writeTimeoutMs))
            return true;
        errorLog << "Warning, unable to hand " << text.size() + 1 << " bytes to " << path << ": "
                 << std::strerror(errno) << "\n";
        return false;
    }

    bool isFinished() override { return child.isFinished(); }

private:
    std::string path;
    platform::ChildProcess child;
    int writeTimeoutMs;
};

} // namespace

Runner::Runner(const std::string& path, const std::vector<std::string>& arguments,
               int writeTimeoutMs)
    : data(std::make_unique<PosixData>(path, arguments, writeTimeoutMs)) {}

Runner::~Runner() = default;

bool Runner::write(const std::string& text) {
    return data ? data->write(text) : false;
}

bool Runner::isFinished() {
    return data ? data->isFinished() : true;
}
