// TCP and UDP sockets over BSD sockets, and the process-wide count of their users.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace net {

// Every live Socket holds one reference; main holds one around the update check. Nothing
// needs starting on this system, but the count keeps users paired as they are elsewhere.
void retainWinsock();
void releaseWinsock();
void start();
void stop();
unsigned winsockReferences();

// How long connecting waits for the peer before giving up.
constexpr int defaultConnectTimeoutMs = 3000;

// A blocking socket that owns its descriptor unless told otherwise. Move-only: a copy would
// close the same descriptor twice.
class Socket {
public:
    // The socket could not be created.
    class Error : public std::exception {};

    static constexpr int tcp = 0;
    static constexpr int udp = 1;

    Socket();
    // Throws Error when the system refuses the socket.
    explicit Socket(int kind);
    Socket(int handle, bool owned);
    // Shares the other's descriptor; takes over closing it when asked and the other owned it.
    Socket(Socket& other, bool takeOwnership);
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    // Resolves the name (IPv4) and connects; false when either fails or the peer does not
    // answer within the time-out.
    bool connectToHost(const std::string& hostName, std::uint16_t port,
                       int timeoutMs = defaultConnectTimeoutMs);
    bool connect(const std::string& dottedAddress, std::uint16_t port,
                 int timeoutMs = defaultConnectTimeoutMs);

    // Sends every byte; false as soon as one send fails. True at once for nothing to send.
    bool sendAll(const void* data, unsigned length);
    bool send(const std::string& text);

    // One receive of at most `capacity` bytes: the count, 0 when the peer closed, -1 on an
    // error (both mark the socket closed). Blocks while nothing is there.
    int receive(void* buffer, unsigned capacity, int* receivedOut = nullptr);
    // The same with the capacity passed in and the count passed out; null on an error.
    void* receive(void* buffer, unsigned* sizeInOut);
    // One receive of at most 1024 bytes as text.
    std::string receiveText(bool* okOut);

    // True when a receive would not block: data waiting, the peer closed or an error pending.
    bool isReadable();
    // Waits up to `timeoutMs` for the same.
    bool waitReadable(int timeoutMs);

    bool bind(std::uint16_t port);
    bool listen();
    Socket accept(bool* acceptedOut, std::string* peerAddressOut, std::uint16_t* peerPortOut);
    bool peerAddress(std::string& addressOut, std::uint16_t* portOut);

    bool isClosed() const { return closed; }
    int descriptor() const { return handle; }

private:
    void release();

    bool closed = false;
    int handle = -1;
    bool owned = false;
};

// Waits up to `timeoutMs` until one of the sockets [first, last) is readable. False for an
// empty range or a failed wait; true otherwise, with `readyOut` telling whether one became
// readable and `chosenOut` (when given) a non-owning socket on the first such one.
bool select(Socket* first, Socket* last, bool* readyOut, Socket* chosenOut, int timeoutMs);

// The first IPv4 address of the name, in dotted form.
bool resolveHost(const std::string& hostName, std::string& addressOut);
// The same, giving up after `timeoutMs` on a name server that does not answer.
bool resolveHost(const std::string& hostName, std::string& addressOut, int timeoutMs);
// What resolveHost asks: the system's name lookup, unless a test put a slow one in place.
using HostResolver = bool (*)(const std::string& hostName, std::string& addressOut);
// Puts `resolver` in place of the system's lookup (null: the system's again); returns the one
// in place before.
HostResolver setHostResolver(HostResolver resolver);
// What connectToHost does with a socket's descriptor: resolve the name and connect, unless a
// test put a scripted peer in place (one that puts its own connected descriptor there, so the
// socket reads and writes it as it would a server's).
using HostConnector = bool (*)(int descriptor, const std::string& hostName, std::uint16_t port);
// Puts `connector` in place of resolving and connecting (null: those again); returns the one in
// place before.
HostConnector setHostConnector(HostConnector connector);
bool hostNameOf(const std::string& address, std::string& nameOut);
bool localHostName(std::string& nameOut);
int lastError();
// "error <code>: <the system's text>".
std::string errorText(int code);

} // namespace net
