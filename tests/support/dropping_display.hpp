// An X display that drops its first connections, as an X server starting over after its last
// client left does, and then lets every client through to a real server.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class DroppingDisplay {
public:
    // A display of its own in front of `server` (an XServer's display). Clients try a
    // display's abstract socket first, which this holds until it has dropped `drops`
    // connections; later clients find the socket file, which leads to the server.
    DroppingDisplay(const std::string& server, int drops);
    ~DroppingDisplay();
    DroppingDisplay(const DroppingDisplay&) = delete;
    DroppingDisplay& operator=(const DroppingDisplay&) = delete;

    const std::string& display() const { return name; }
    // Waits until every drop was made; false after `limit`.
    bool waitUntilDone(std::chrono::seconds limit) const;

private:
    bool take(int number, const std::string& serverSocket);
    void run();
    void stopListening();

    int listener = -1;
    const int drops = 0;
    std::string name;
    std::string lockPath;
    std::string socketPath;
    std::atomic<int> dropped{0};
    std::atomic<bool> stopping{false};
    std::thread thread;
};
