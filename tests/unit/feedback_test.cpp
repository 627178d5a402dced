#include "app/feedback.hpp"

#include "app/runner.hpp"
#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The fake program writes its capture when its input ends; it runs on its own, so wait.
std::string waitForCapture(const std::string& path) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    return readFile(path);
}

class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORBEL_FEEDBACK_CAPTURE", capture.c_str(), 1);
        errorLog.addFile(folder / "errors.txt");
        feedbackText.clear();
    }
    void TearDown() override { errorLog.removeFile(folder / "errors.txt"); }

    TempFolder folder;
    const std::string capture = folder / "capture";
};

TEST_F(FeedbackTest, HandsTheRecordsAndOneZeroByteToTheProgram) {
    FakeClock clock;
    settings.guid = -42;
    addComputerGuidRecord();
    clock.advance(7999);
    addGameTimeRecord();

    // The game ignores SIGPIPE; the program it starts gets the default back.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction(SIGPIPE, &ignore, &before);
    handOffFeedback(QUORBEL_FAKE_FEEDBACK);
    sigaction(SIGPIPE, &before, nullptr);

    using namespace std::string_literals;
    EXPECT_EQ(waitForCapture(capture), "\"Computer GUID\"{\"-42\"}\n\"Game Time\"{\"7\"}\n\0"s);
    // Nothing of the game's own (log files, sockets) is left open in the child.
    EXPECT_EQ(readFile(capture + ".fds"), "0\n1\n2\n");
    EXPECT_EQ(readFile(capture + ".sigpipe"), "default\n");
    EXPECT_EQ(readFile(folder / "errors.txt"), "");
}

TEST_F(FeedbackTest, AProgramThatDoesNotExistLeavesTheRunnerInert) {
    Runner runner(folder / "Feedback", {});
    EXPECT_FALSE(runner.write("text"));
    EXPECT_TRUE(runner.isFinished());

    feedbackText = "\"Game Time\"{\"1\"}\n";
    handOffFeedback(folder / "Feedback");
    EXPECT_FALSE(std::filesystem::exists(capture));
}

// A child that does not read, or is gone, must not hold up or end the game at exit.
TEST_F(FeedbackTest, AChildThatTakesNothingCostsABoundedWaitAndALogLine) {
    const std::string bigText(1 << 20, 'x');
    for (const char* seconds : {"0", "3"}) {
        SCOPED_TRACE(seconds);
        Runner runner(QUORBEL_FAKE_FEEDBACK, {"--ignore-input", seconds}, 100);
        if (seconds[0] == '0')
            while (!runner.isFinished())
                std::this_thread::sleep_for(1ms);
        EXPECT_FALSE(runner.write(bigText));
    }
    const std::string errors = readFile(folder / "errors.txt");
    EXPECT_NE(errors.find("Warning, unable to hand 1048577 bytes to"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Broken pipe"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Connection timed out"), std::string::npos) << errors;
}

} // namespace
