// The update client against a scripted server on 127.0.0.1: the input is everything the
// server sends (its 10-byte version answer, then the packets of a build), after which it
// closes. Time moves a millisecond at every reading so no wait of the client lasts long.
#include "app/update_client.hpp"
#include "core/clock.hpp"
#include "fuzz_support.hpp"
#include "platform/clock.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class SteppingClock : public platform::TickSource {
public:
    std::uint64_t milliseconds() override { return ++millis; }
    std::uint64_t microseconds() override { return ++millis * 1000; }
    void rest(unsigned) override {}

private:
    std::uint64_t millis = 1000;
};

int listener(std::uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 4) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    port = ntohs(address.sin_port);
    return fd;
}

// Sends the script, says it has finished, and reads what the client sends until it closes,
// so no unread byte turns the close into a reset that would cut the script short.
// A client that gave up before connecting (its waits run on the real clock for the name and
// the connection) leaves the server waiting no longer than a few seconds.
void serve(int server, const std::string& script) {
    pollfd waiting{server, POLLIN, 0};
    if (poll(&waiting, 1, 3000) != 1)
        return;
    const int connection = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
        return;
    const timeval patience{3, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    for (std::size_t sent = 0; sent < script.size();) {
        const ssize_t put =
            send(connection, script.data() + sent, script.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
            break;
        sent += std::size_t(put);
    }
    shutdown(connection, SHUT_WR);
    char sink[4096];
    while (recv(connection, sink, sizeof sink, 0) > 0) {
    }
    close(connection);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietLogs();
    static std::uint16_t port = 0;
    static const int server = listener(port);
    static SteppingClock clock;
    platform::setTickSource(&clock);
    frameClock.reset();

    UpdateOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    // A key nobody holds: every build is refused at the end, after the whole stream is read.
    options.publicKey.assign(32, '\x5a');
    options.fileName = scratchFolder() + "update.exe";
    options.connectTimeoutMs = 2000;
    options.answerWaitSeconds = 1;
    options.stallTimeoutMs = 2000;

    std::thread peer(serve, server, std::string(reinterpret_cast<const char*>(data), size));
    static_cast<void>(checkForUpdate(options));
    peer.join();
    platform::setTickSource(nullptr);
    return 0;
}
