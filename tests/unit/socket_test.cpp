/*
 * These tests run the net::Socket wrapper over real loopback TCP connections. Listener binds port
 * 0, so the system picks a free port, and getsockname reads back which one it chose. Connection
 * builds on it: the client connects, the listener accepts, and both ends must agree on the
 * client's address and port. The tests cover sending in both directions, seeing the peer close,
 * connects that fail, select over a range of sockets, the reference count kept by start and stop,
 * and name lookup.
 */
#include "platform/socket.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

// A listening socket on a free loopback port.
struct Listener {
    Listener() {
        EXPECT_TRUE(socket.bind(0));
        EXPECT_TRUE(socket.listen());
        sockaddr_in address;
        socklen_t size = sizeof address;
        getsockname(socket.descriptor(), reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    net::Socket socket{net::Socket::tcp};
    std::uint16_t port = 0;
};

// On a closed descriptor fcntl fails with -1, so this tells whether a socket really closed it.
bool isOpen(int descriptor) {
    return fcntl(descriptor, F_GETFD) != -1;
}

// A connected pair over loopback: the game's side and the peer's.
struct Connection {
    // The listener is the first member, so its port is ready before this body connects to it.
    Connection() {
        EXPECT_TRUE(client.connect("127.0.0.1", listener.port));
        bool accepted = false;
        std::uint16_t peerPort = 0;
        // Besides the new socket, accept reports the peer's address and port, which must match
        // what the server side later reports for its peer.
        server = listener.socket.accept(&accepted, &peerAddress, &peerPort);
        EXPECT_TRUE(accepted);
        std::string address;
        std::uint16_t clientPort = 0;
        EXPECT_TRUE(server.peerAddress(address, &clientPort));
        EXPECT_EQ(address, "127.0.0.1");
        EXPECT_EQ(clientPort, peerPort);
    }
    Listener listener;
    net::Socket client{net::Socket::tcp};
    net::Socket server;
    std::string peerAddress;
};

TEST(SocketTest, CarriesBytesBothWaysAndSeesThePeerClose) {
    Connection link;
    EXPECT_EQ(link.peerAddress, "127.0.0.1");
    EXPECT_FALSE(link.client.isReadable());
    EXPECT_TRUE(link.client.sendAll("", 0));
    EXPECT_TRUE(link.server.send("hello"));
    ASSERT_TRUE(link.client.waitReadable(5000));
    bool ok = false;
    EXPECT_EQ(link.client.receiveText(&ok), "hello");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(link.client.isClosed());

    // Assigning an empty Socket closes the server end. The client then turns readable, and a
    // receive returns 0 bytes, which marks it closed.
    link.server = net::Socket();
    EXPECT_TRUE(link.client.isReadable());
    char byte;
    int received = 99;
    EXPECT_EQ(link.client.receive(&byte, 1, &received), 0);
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(link.client.isClosed());
    // A peer that has gone is a failed send, not a SIGPIPE that ends the game.
    const std::string lots(1 << 20, 'x');
    EXPECT_FALSE(link.client.send(lots));
}

// The port was in use only while that block's listener lived, so nothing should be listening on it
// now. An unparsable address and an empty host name must also fail, not throw.
TEST(SocketTest, ConnectingToAPortNobodyListensOnFails) {
    std::uint16_t port;
    {
        Listener closedAgain;
        port = closedAgain.port;
    }
    net::Socket socket(net::Socket::tcp);
    EXPECT_FALSE(socket.connect("127.0.0.1", port, 1000));
    EXPECT_FALSE(socket.connect("not an address", port, 1000));
    EXPECT_FALSE(socket.connectToHost("", port, 1000));
}

// An empty range yields false and clears ready. With the clients moved into an array and no data
// waiting, a timeout of 0 yields true, but ready stays false.
TEST(SocketTest, SelectReportsTheFirstReadableSocketWithoutTakingItsDescriptor) {
    bool ready = true;
    EXPECT_FALSE(net::select(nullptr, nullptr, &ready, nullptr, 100000));
    EXPECT_FALSE(ready);

    Connection first, second;
    net::Socket sockets[] = {std::move(first.client), std::move(second.client)};
    EXPECT_TRUE(net::select(sockets, sockets + 2, &ready, nullptr, 0));
    EXPECT_FALSE(ready);

    ASSERT_TRUE(second.server.send("x"));
    {
        // chosen is given the readable socket's descriptor, and when it is destroyed at the end of
        // the block that descriptor must stay open.
        net::Socket chosen;
        EXPECT_TRUE(net::select(sockets, sockets + 2, &ready, &chosen, 5000));
        EXPECT_TRUE(ready);
        EXPECT_EQ(chosen.descriptor(), sockets[1].descriptor());
    }
    EXPECT_TRUE(isOpen(sockets[1].descriptor()));
}

// Each live socket holds one reference, moved-from ones included, so the count pairs up.
TEST(SocketTest, SocketsHoldOneReferenceEachAndCloseTheirDescriptorOnce) {
    // start adds one reference and each socket adds one. The five at the peak are start, first,
    // second, third and viewer.
    const unsigned before = net::winsockReferences();
    net::start();
    int descriptor;
    {
        net::Socket first(net::Socket::tcp);
        descriptor = first.descriptor();
        EXPECT_EQ(net::winsockReferences(), before + 2);
        net::Socket second(std::move(first));
        EXPECT_EQ(first.descriptor(), -1);
        EXPECT_EQ(second.descriptor(), descriptor);
        net::Socket third(second, true);
        net::Socket viewer(descriptor, false);
        EXPECT_EQ(net::winsockReferences(), before + 5);
        { net::Socket released = std::move(second); }
        EXPECT_TRUE(isOpen(descriptor)) << "closed by a socket that no longer owned it";
        net::Socket udp(net::Socket::udp);
        EXPECT_GE(udp.descriptor(), 0);
    }
    EXPECT_FALSE(isOpen(descriptor));
    // Once every socket is gone, only the reference held by start remains, and stop takes it away.
    EXPECT_EQ(net::winsockReferences(), before + 1);
    net::stop();
    EXPECT_EQ(net::winsockReferences(), before);
}

// A literal address and the name localhost both resolve to the dotted form. The error text is
// "error N: " followed by the strerror message.
TEST(SocketTest, NamesAndErrorTexts) {
    std::string address;
    EXPECT_TRUE(net::resolveHost("127.0.0.1", address));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_TRUE(net::resolveHost("localhost", address));
    EXPECT_EQ(address, "127.0.0.1");
    std::string name;
    EXPECT_TRUE(net::localHostName(name));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(net::errorText(ECONNREFUSED),
              "error " + std::to_string(ECONNREFUSED) + ": " + std::strerror(ECONNREFUSED));
}

} // namespace
