// Another program started with a pipe to its standard input, then left to run by itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Runner {
public:
    // The platform part: what a started child can do.
    class Data {
    public:
        virtual ~Data() = default;
        virtual bool write(const std::string& text) {
            (void)text;
            return false;
        }
        virtual bool isFinished() { return true; }
    };

    // How long a write waits for a child that does not read before giving up.
    static constexpr int defaultWriteTimeoutMs = 2000;

    // Starts the program at the absolute `path`. A pipe that cannot be made throws
    // "Stdin pipe creation failed\n"; a program that cannot be started leaves the runner inert.
    Runner(const std::string& path, const std::vector<std::string>& arguments,
           int writeTimeoutMs = defaultWriteTimeoutMs);
    // Lets the child see the end of its input; never stops or waits for it.
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Writes the text and one zero byte, which marks its end while this program lives.
    bool write(const std::string& text);
    bool isFinished();

private:
    std::unique_ptr<Data> data;
};
