// The update client against a scripted server: the input is everything the server sends (its
// 10-byte version answer, then the packets of a build), after which it closes. The server is
// the other end of a local socket pair and sends its next piece each time the client waits for
// one, so no thread, name lookup or network is waited on, and the client's waits for the
// answer, for the rest of a packet and for the next packet are all taken. Time moves a
// millisecond at every reading so no wait of the client lasts long.
#include "app/update_client.hpp"
#include "core/clock.hpp"
#include "fuzz_support.hpp"
#include "platform/clock.hpp"
#include "platform/socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The version answer comes whole; the build in pieces that end inside packets and between them.
constexpr std::size_t answerPiece = 10;
constexpr std::size_t buildPiece = 1500;

class ScriptedServer {
public:
    void start(const std::uint8_t* data, std::size_t size) {
        script = data;
        scriptSize = size;
        sent = 0;
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            std::abort();
        clientEnd = ends[0];
        serverEnd = ends[1];
        fcntl(serverEnd, F_SETFL, O_NONBLOCK);
    }

    // Puts the client's end in place of the descriptor.
    bool connect(int descriptor) {
        const bool connected = dup3(clientEnd, descriptor, O_CLOEXEC) == descriptor;
        close(clientEnd);
        clientEnd = -1;
        return connected;
    }

    // The next piece, or the close once everything is sent.
    void sendPiece() {
        if (serverEnd < 0 || closed)
            return;
        if (sent == scriptSize) {
            shutdown(serverEnd, SHUT_WR);
            closed = true;
            return;
        }
        const std::size_t piece = std::min(sent == 0 ? answerPiece : buildPiece, scriptSize - sent);
        const ssize_t put = send(serverEnd, script + sent, piece, MSG_NOSIGNAL);
        if (put > 0)
            sent += std::size_t(put);
    }

    // The client's request stays unread in the server's end until here.
    void stop() {
        for (int* end : {&clientEnd, &serverEnd}) {
            if (*end >= 0)
                close(*end);
            *end = -1;
        }
        closed = false;
    }

private:
    const std::uint8_t* script = nullptr;
    std::size_t scriptSize = 0;
    std::size_t sent = 0;
    int clientEnd = -1;
    int serverEnd = -1;
    bool closed = false;
};

ScriptedServer server;

bool connectToServer(int descriptor, const std::string&, std::uint16_t) {
    return server.connect(descriptor);
}

// The client rests only when it has nothing to read: the server sends then.
class SteppingClock : public platform::TickSource {
public:
    std::uint64_t milliseconds() override { return ++millis; }
    std::uint64_t microseconds() override { return ++millis * 1000; }
    void rest(unsigned) override { server.sendPiece(); }

private:
    std::uint64_t millis = 1000;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietLogs();
    static SteppingClock clock;
    static const bool scripted = net::setHostConnector(&connectToServer) == nullptr;
    static_cast<void>(scripted);
    platform::setTickSource(&clock);
    frameClock.reset();

    UpdateOptions options;
    options.host = "update.invalid";
    // A key nobody holds: every build is refused at the end, after the whole stream is read.
    options.publicKey.assign(32, '\x5a');
    options.fileName = scratchFolder() + "update.exe";
    options.answerWaitSeconds = 1;
    options.stallTimeoutMs = 2000;

    server.start(data, size);
    static_cast<void>(checkForUpdate(options));
    server.stop();
    platform::setTickSource(nullptr);
    return 0;
}
