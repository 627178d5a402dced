#include "support/dropping_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

std::string socketFile(int number) {
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

} // namespace

DroppingDisplay::DroppingDisplay(const std::string& server, int drops) : drops(drops) {
    const std::string serverSocket = socketFile(std::stoi(server.substr(server.find(':') + 1)));
    // Far above the numbers the tests' own servers take, which count up from 0: abstract
    // sockets are shared by every process of the machine, even those with another /tmp.
    const int first = 900 + int(getpid() % 50);
    for (int number = first; number < first + 50; ++number) {
        if (take(number, serverSocket)) {
            thread = std::thread([this] { run(); });
            return;
        }
    }
    throw std::runtime_error("no free display number for a dropping display");
}

DroppingDisplay::~DroppingDisplay() {
    stopping = true;
    if (thread.joinable())
        thread.join();
    stopListening();
    unlink(socketPath.c_str());
    unlink(lockPath.c_str());
}

bool DroppingDisplay::take(int number, const std::string& serverSocket) {
    // The lock file keeps an X server of this machine off the number.
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    const int lockFile = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (lockFile < 0)
        return false;
    close(lockFile);
    const std::string path = socketFile(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0 || bind(socketFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(socketFd, 16) != 0 || symlink(serverSocket.c_str(), path.c_str()) != 0) {
        if (socketFd >= 0)
            close(socketFd);
        unlink(lock.c_str());
        return false;
    }
    listener = socketFd;
    name = ":" + std::to_string(number);
    lockPath = lock;
    socketPath = path;
    return true;
}

bool DroppingDisplay::waitUntilDone(std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (dropped < drops) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void DroppingDisplay::run() {
    while (!stopping && dropped < drops) {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // Closed, the abstract name refuses, and clients go on to the socket file. It closes
        // before the last drop: a client that tries again the moment its connection drops
        // must reach the server, not a queue that would be dropped with the name.
        if (dropped + 1 == drops)
            stopListening();
        close(client);
        ++dropped;
    }
    stopListening();
}

void DroppingDisplay::stopListening() {
    if (listener >= 0)
        close(listener);
    listener = -1;
}
