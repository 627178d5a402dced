// The update check's two screens print their texts with the game's font.
#include "app/update_client.hpp"

#include "app/conf.hpp"
#include "core/settings.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "support/screen_pixels.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// One connection on 127.0.0.1: sends the answer and, after the game's request, the packets.
class Server {
public:
    // Binds to port 0 on the loopback address, since sin_port stays zero from the
    // value-initialised sockaddr_in, and so lets the kernel pick a free port; getsockname then
    // reads that port back into port for the test to hand to the game.
    explicit Server(std::string answer, std::string packets = std::string()) {
        listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(listening, reinterpret_cast<sockaddr*>(&address), size);
        listen(listening, 1);
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        // answer and packets are captured by value, so the thread keeps its own copies after the
        // constructor returns. The thread serves exactly one accepted connection.
        thread = std::thread([this, answer, packets] {
            const int peer = accept(listening, nullptr, nullptr);
            if (peer < 0)
                return;
            send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
            if (!packets.empty()) {
                // The packets are held back until 11 bytes of the game's request have arrived; a
                // closed or failed receive ends the wait early and the packets are sent anyway.
                char request[11];
                for (std::size_t got = 0; got < sizeof request;) {
                    const ssize_t n = recv(peer, request + got, sizeof request - got, 0);
                    if (n <= 0)
                        break;
                    got += std::size_t(n);
                }
                send(peer, packets.data(), packets.size(), MSG_NOSIGNAL);
            }
            // Reads and discards whatever the game still sends until it closes its end, so the
            // server's socket is closed only after the client is done.
            char rest[256];
            while (recv(peer, rest, sizeof rest, 0) > 0) {
            }
            close(peer);
        });
    }
    // Joins before closing the listening socket, because the thread may still be using it in
    // accept; the join returns only once the game has closed its connection.
    ~Server() {
        thread.join();
        close(listening);
    }

    std::uint16_t port = 0;

private:
    int listening = -1;
    std::thread thread;
};

class UpdateScreenTest : public WindowFixture<> {
protected:
    void SetUp() override {
        // The game's font comes with the datafile this program carries.
        findOwnProgram();
        WindowFixture::SetUp();
        gameData.setFileName("#");
        conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);
        ASSERT_GT(defaultFont()->glyphCount(), 0);
        options.host = "127.0.0.1";
        options.fileName = folder / "update.exe";
        options.answerWaitSeconds = 10;
    }
    // The lit columns of the rows y0..y1 of the frame left in the buffer: first and last x.
    static std::pair<int, int> litColumns(int y0, int y1) {
        // -1 in first means no lit pixel in the rows, which the tests use to check that an area is
        // blank.
        int first = -1, last = -1;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < 640; ++x)
                if (!near(screenPixel(x, y), {0, 0, 0}, 40)) {
                    first = first < 0 || x < first ? x : first;
                    last = x > last ? x : last;
                }
        return {first, last};
    }

    UpdateOptions options;
};

TEST_F(UpdateScreenTest, TheCheckScreenCentresItsTextOnTheScreen) {
    // The answer is ten bytes, a '5' followed by nine zero bytes; no packets follow.
    Server server(std::string("5") + std::string(9, '\0'));
    options.port = server.port;
    EXPECT_EQ(checkForUpdate(options), 0);
    const int line = defaultFont()->lineHeight();
    // The rows 240 to 240 plus the line height minus one are where the centred line of text is
    // expected.
    const auto [first, last] = litColumns(240, 240 + line - 1);
    ASSERT_GE(first, 0) << "no text";
    const int width = defaultFont()->textWidth("Checking for update... please wait.");
    // Centred text starts at half the width left of x 320: for a width of 200, first should be 220
    // and last 419, with 2 pixels of slack either way.
    EXPECT_NEAR(first, 320 - width / 2, 2);
    EXPECT_NEAR(last, 320 - width / 2 + width - 1, 2);
    // Every row above and below the text's line must stay dark, so the text is drawn on that line
    // only.
    EXPECT_EQ(litColumns(0, 239).first, -1);
    EXPECT_EQ(litColumns(240 + line, 479).first, -1);
}

TEST_F(UpdateScreenTest, TheProgressScreenPrintsTwoLinesFromTheLeft) {
    // A download of one empty packet: the progress screen is the last one drawn.
    std::string packet(2068, '\0');
    packet[0] = '0';
    Server server(std::string("6") + std::string(9, '\0'), packet);
    options.port = server.port;
    checkForUpdate(options);
    const int line = defaultFont()->lineHeight();
    // The strings after << only label a failure. Each of the two text lines must start about 10
    // pixels from the left, on rows 200 onward.
    EXPECT_NEAR(litColumns(200, 200 + line - 1).first, 10, 2) << "Downloading new version.";
    EXPECT_NEAR(litColumns(200 + line, 200 + 2 * line - 1).first, 10, 2) << "Recieved ...";
    EXPECT_EQ(litColumns(0, 199).first, -1);
    EXPECT_EQ(litColumns(200 + 2 * line, 479).first, -1);
}

} // namespace
