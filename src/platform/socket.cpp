/*
 * Thin IPv4 socket layer over POSIX descriptors. A plain counter, raised by start and by every
 * live Socket object and lowered by stop and destructors, is all the start/stop calls keep. A
 * Socket either owns its descriptor and closes it, or borrows one it never closes. Calls that can
 * block on the main thread (poll in connect, readability waits, select, timed lookups) are marked
 * as MainThreadWait, so a lost display ends the game at their edges. Name lookups go through a
 * replaceable resolver, and connectToHost through a replaceable connector.
 */
#include "platform/socket.hpp"

#include "platform/lost_display.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace net {
namespace {

// Not atomic; releaseWinsock stops at zero instead of wrapping the unsigned value.
unsigned references = 0;

// Declared ahead so that hostResolver can start out pointing at it.
bool systemResolve(const std::string& hostName, std::string& addressOut);
// Read by each lookup's own thread.
std::atomic<HostResolver> hostResolver{systemResolve};
// Null means connectToHost resolves and connects by itself; a connector set here replaces both
// steps.
std::atomic<HostConnector> hostConnector{nullptr};

using SteadyClock = std::chrono::steady_clock;

// Floored at 0, so a passed deadline gives poll a zero time-out instead of a negative one, which
// would wait for ever. For example, 3 ms past the deadline gives 0.
int millisecondsLeft(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// poll, restarted after a signal with what is left of the time-out.
int pollFor(pollfd* fds, nfds_t count, int timeoutMs) {
    // On the main thread the whole poll, restarts included, is one marked wait.
    const platform::MainThreadWait wait;
    // The deadline is fixed once, so signals do not stretch the total wait: a 500 ms wait
    // interrupted after 200 ms polls again for about 300 ms.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        const int result = poll(fds, count, millisecondsLeft(deadline));
        // 0 means timed out and a positive value counts ready descriptors; a failure other than
        // EINTR comes back as -1 with errno set.
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// Port and address end up in network byte order; false when the text is not a dotted IPv4 address.
bool addressOf(const std::string& dotted, std::uint16_t port, sockaddr_in& address) {
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    return inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) == 1;
}

std::string dottedOf(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

bool setBlocking(int handle, bool blocking) {
    const int flags = fcntl(handle, F_GETFL);
    if (flags < 0)
        return false;
    // Only O_NONBLOCK changes; every other status flag is kept.
    return fcntl(handle, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

bool systemResolve(const std::string& hostName, std::string& addressOut) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first IPv4 answer is used; when the call fails there is nothing to free.
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    addressOut = dottedOf(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
    freeaddrinfo(found);
    return true;
}

} // namespace

void retainWinsock() {
    ++references;
}

void releaseWinsock() {
    if (references > 0)
        --references;
}

void start() {
    retainWinsock();
}

void stop() {
    releaseWinsock();
}

unsigned winsockReferences() {
    return references;
}

Socket::Socket() {
    retainWinsock();
}

Socket::Socket(int kind) : owned(true) {
    retainWinsock();
    // Any kind other than udp gives a TCP socket. SOCK_CLOEXEC keeps the descriptor out of
    // programs started later.
    handle = ::socket(AF_INET, (kind == udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        // The destructor of an object that never finished constructing does not run.
        releaseWinsock();
        // The count was already raised, so it is lowered here before the throw.
        throw Error();
    }
}

Socket::Socket(int handle, bool owned) : handle(handle), owned(owned) {
    retainWinsock();
}

// The new socket shares the descriptor. Ownership moves only when asked for and only if `other`
// owned it, so at most one of the two closes it; `other` keeps the handle as a borrower.
Socket::Socket(Socket& other, bool takeOwnership) : handle(other.handle) {
    retainWinsock();
    if (takeOwnership && other.owned) {
        owned = true;
        other.owned = false;
    }
}

Socket::Socket(Socket&& other) noexcept
    : closed(other.closed), handle(other.handle), owned(other.owned) {
    // Moved-from objects still run their destructor, which releases once, so each object retains
    // once to keep the count balanced.
    retainWinsock();
    other.handle = -1;
    other.owned = false;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // Closes this socket's own descriptor first, if it owns one; the moved-from socket is left
        // empty and non-owning.
        release();
        closed = other.closed;
        handle = other.handle;
        owned = other.owned;
        other.handle = -1;
        other.owned = false;
    }
    return *this;
}

Socket::~Socket() {
    release();
    releaseWinsock();
}

// A borrowed descriptor is only forgotten, never closed.
void Socket::release() {
    if (owned && handle >= 0)
        ::close(handle);
    handle = -1;
    owned = false;
}

bool Socket::connectToHost(const std::string& hostName, std::uint16_t port, int timeoutMs) {
    // With a connector set, timeoutMs is not used, and a socket without a descriptor fails before
    // the connector is called.
    if (const HostConnector connector = hostConnector.load())
        return handle >= 0 && connector(handle, hostName, port);
    // A name server that does not answer costs the same wait as a peer that does not.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::string address;
    // Lookup and connect share one deadline: with 2000 ms, a lookup that takes 1500 ms leaves
    // about 500 ms for the connect, and a lookup that used up the time leaves 0.
    if (!resolveHost(hostName, address, timeoutMs))
        return false;
    return connect(address, port, millisecondsLeft(deadline));
}

bool Socket::connect(const std::string& dottedAddress, std::uint16_t port, int timeoutMs) {
    sockaddr_in address;
    if (handle < 0 || !addressOf(dottedAddress, port, address))
        return false;
    // Connected without blocking, so a silent host costs the time-out and not the system's
    // own minutes.
    if (!setBlocking(handle, false))
        return false;
    bool connected = ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // An interrupted connect keeps going in the background, just like one in progress. Writability
    // then marks the end of the attempt, and SO_ERROR tells whether it succeeded.
    if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
        pollfd wait{handle, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = pollFor(&wait, 1, timeoutMs) == 1 &&
                    getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // Blocking mode comes back even after a failed connect; success needs both steps to succeed.
    return setBlocking(handle, true) && connected;
}

bool Socket::sendAll(const void* data, unsigned length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        // MSG_NOSIGNAL: a peer that went away is a failed send, not the end of the game.
        const ssize_t sent = ::send(handle, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // A send of zero bytes counts as a failure as well, so the loop cannot spin. Partial sends
        // keep going from where they stopped.
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= unsigned(sent);
    }
    return true;
}

bool Socket::send(const std::string& text) {
    return sendAll(text.data(), unsigned(text.size()));
}

int Socket::receive(void* buffer, unsigned capacity, int* receivedOut) {
    ssize_t got;
    do
        got = ::recv(handle, buffer, capacity, 0);
    while (got < 0 && errno == EINTR);
    const int result = got < 0 ? -1 : int(got);
    // 0 means the peer closed and -1 means an error; both mark the socket closed, and receivedOut
    // gets the same value.
    if (result <= 0)
        closed = true;
    if (receivedOut)
        *receivedOut = result;
    return result;
}

void* Socket::receive(void* buffer, unsigned* sizeInOut) {
    const int got = receive(buffer, *sizeInOut, nullptr);
    // On error *sizeInOut keeps the capacity it came in with.
    if (got < 0)
        return nullptr;
    *sizeInOut = unsigned(got);
    return buffer;
}

std::string Socket::receiveText(bool* okOut) {
    char buffer[1024];
    // Reads at most 1024 bytes in one call. The result is an empty string both for a closed peer
    // (ok true) and for an error (ok false).
    const int got = receive(buffer, sizeof buffer, nullptr);
    if (okOut)
        *okOut = got >= 0;
    return got > 0 ? std::string(buffer, std::size_t(got)) : std::string();
}

bool Socket::isReadable() {
    return waitReadable(0);
}

bool Socket::waitReadable(int timeoutMs) {
    if (handle < 0)
        return false;
    pollfd wait{handle, POLLIN, 0};
    return pollFor(&wait, 1, timeoutMs) == 1;
}

bool Socket::bind(std::uint16_t port) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool Socket::listen() {
    // Backlog of 10 pending connections.
    return ::listen(handle, 10) == 0;
}

Socket Socket::accept(bool* acceptedOut, std::string* peerAddressOut, std::uint16_t* peerPortOut) {
    sockaddr_in address;
    socklen_t size = sizeof address;
    int accepted;
    do
        accepted = ::accept4(handle, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
    while (accepted < 0 && errno == EINTR);
    if (acceptedOut)
        *acceptedOut = accepted >= 0;
    // A failed accept gives a socket with no descriptor; an accepted one owns its own.
    if (accepted < 0)
        return Socket();
    if (peerAddressOut)
        *peerAddressOut = dottedOf(address.sin_addr);
    if (peerPortOut)
        *peerPortOut = ntohs(address.sin_port);
    return Socket(accepted, true);
}

bool Socket::peerAddress(std::string& addressOut, std::uint16_t* portOut) {
    sockaddr_in address;
    socklen_t size = sizeof address;
    // Also false for a peer that is not IPv4.
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET)
        return false;
    addressOut = dottedOf(address.sin_addr);
    if (portOut)
        *portOut = ntohs(address.sin_port);
    return true;
}

bool select(Socket* first, Socket* last, bool* readyOut, Socket* chosenOut, int timeoutMs) {
    if (readyOut)
        *readyOut = false;
    // Returns false only for an empty range or a failed poll. A time-out returns true with
    // *readyOut false.
    if (first == last)
        return false;
    std::vector<pollfd> waits;
    for (Socket* socket = first; socket != last; ++socket) {
        const int handle = socket->descriptor();
        const bool listed = std::any_of(waits.begin(), waits.end(),
                                        [handle](const pollfd& wait) { return wait.fd == handle; });
        // Sockets that share a descriptor are listed once, and ones without a descriptor are
        // skipped. If every socket is skipped, poll just sleeps out the time-out.
        if (handle >= 0 && !listed)
            waits.push_back(pollfd{handle, POLLIN, 0});
    }
    const int result = pollFor(waits.data(), waits.size(), timeoutMs);
    if (result < 0)
        return false;
    for (Socket* socket = first; socket != last && result > 0; ++socket) {
        const auto ready = std::find_if(waits.begin(), waits.end(), [socket](const pollfd& wait) {
            // Any revents counts, so a hung-up or failed socket is reported as ready too. Only the
            // first ready socket in range order is chosen.
            return wait.fd == socket->descriptor() && wait.revents != 0;
        });
        if (ready == waits.end())
            continue;
        if (chosenOut)
            *chosenOut = Socket(socket->descriptor(), false);
        if (readyOut)
            *readyOut = true;
        break;
    }
    return true;
}

bool resolveHost(const std::string& hostName, std::string& addressOut, int timeoutMs) {
    // The lookup itself cannot be stopped: it finishes on a thread of its own, which owns
    // its share of the answer, while the caller stops waiting.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool found = false;
        std::string address;
    };
    // Shared so that the Lookup lives until both the caller and the thread are done with it. After
    // a time-out the thread still writes its answer, into a Lookup that only it holds.
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, hostName] {
            std::string address;
            // The two-argument overload, which calls the replaceable resolver; it is not this
            // function again.
            const bool found = resolveHost(hostName, address);
            const std::lock_guard<std::mutex> hold(lookup->mutex);
            lookup->found = found;
            lookup->address = address;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started, so there is no lookup.
        return false;
    }
    const platform::MainThreadWait wait;
    std::unique_lock<std::mutex> hold(lookup->mutex);
    // Returns false when the time-out passes before the lookup finished, and also when the lookup
    // finished without an address.
    if (!lookup->done.wait_for(hold, std::chrono::milliseconds(std::max(0, timeoutMs)),
                               [&] { return lookup->finished; }) ||
        !lookup->found)
        return false;
    addressOut = lookup->address;
    return true;
}

bool resolveHost(const std::string& hostName, std::string& addressOut) {
    return hostResolver.load()(hostName, addressOut);
}

HostResolver setHostResolver(HostResolver resolver) {
    // Null puts the system resolver back; the resolver it replaces is returned.
    return hostResolver.exchange(resolver ? resolver : systemResolve);
}

HostConnector setHostConnector(HostConnector connector) {
    return hostConnector.exchange(connector);
}

bool hostNameOf(const std::string& address, std::string& nameOut) {
    sockaddr_in host;
    if (!addressOf(address, 0, host))
        return false;
    char name[NI_MAXHOST];
    // NI_NAMEREQD makes a host without a name fail, instead of returning the address as text.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&host), sizeof host, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return false;
    nameOut = name;
    return true;
}

bool localHostName(std::string& nameOut) {
    char name[1025] = {};
    // The buffer is one byte larger than the size passed and starts zeroed, so even a truncated
    // name ends in a terminator.
    if (gethostname(name, 1024) != 0)
        return false;
    nameOut = name;
    return true;
}

int lastError() {
    return errno;
}

std::string errorText(int code) {
    std::string text = "error " + std::to_string(code) + ": " + std::strerror(code);
    // Trailing CR and LF characters are trimmed, so the text is a single line with no line break
    // at its end.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

} // namespace net
