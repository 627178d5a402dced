#include "core/log_channel.hpp"
#include "platform/lost_display.hpp"
#include "support/display_loss.hpp"
#include "support/file_size_limit.hpp"
#include "support/forked_child.hpp"
#include "support/temp_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

const std::regex
    prefix(R"(\((Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 1-3]\d \d{2}:\d{2}:\d{2} \d{4}\): )");

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The line with its 28-character prefix checked and removed.
std::string body(const std::string& line) {
    std::smatch match;
    EXPECT_TRUE(std::regex_search(line, match, prefix, std::regex_constants::match_continuous))
        << line;
    EXPECT_EQ(match.length(0), 28);
    return line.substr(std::size_t(match.length(0)));
}

TEST(LogChannelTest, PrefixHasTheFixedCtimeForm) {
    // 2026-03-05 is a Thursday; the day of the month is padded with a blank.
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    EXPECT_EQ(logLinePrefix(std::mktime(&when)), "(Thu Mar  5 07:08:09 2026): ");
}

TEST(LogChannelTest, WritesWithoutALineEndContinueTheLine) {
    std::ostringstream out;
    LogChannel channel(&out);
    channel << "a";
    channel << "b\n";
    channel << "x\ny\n";
    channel << "";
    channel << 42 << " and " << true << "\n";
    const auto lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(body(lines[0]), "ab");
    EXPECT_EQ(body(lines[1]), "x");
    EXPECT_EQ(body(lines[2]), "y");
    EXPECT_EQ(body(lines[3]), "42 and 1");
}

TEST(LogChannelTest, AnEmptyWriteStartsNothing) {
    std::ostringstream out;
    LogChannel channel(&out);
    channel << std::string();
    EXPECT_EQ(out.str(), "");
    channel << "z\n";
    EXPECT_EQ(body(linesOf(out.str()).at(0)), "z");
}

TEST(LogChannelTest, FilesAreEmptiedAndStreamsCanBeRemoved) {
    TempFolder folder;
    writeFile(folder / "log.txt", "old run\n");
    std::ostringstream console;
    LogChannel channel(&console);
    EXPECT_TRUE(channel.addFile(folder / "log.txt"));
    channel << "both\n";
    channel.removeStream(&console);
    std::ostringstream other;
    channel.removeStream(&other); // absent: nothing happens
    channel << "file only\n";

    EXPECT_EQ(linesOf(console.str()).size(), 1u);
    const auto lines = linesOf(readFile(folder / "log.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(body(lines[0]), "both");
    EXPECT_EQ(body(lines[1]), "file only");
}

TEST(LogChannelTest, AFileThatCannotBeOpenedLeavesTheOthersWorking) {
    TempFolder folder;
    std::ostringstream console;
    LogChannel channel(&console);
    EXPECT_FALSE(channel.addFile(folder / "missing/log.txt"));
    EXPECT_TRUE(channel.addFile(folder / "log.txt"));
    channel << "still here\n";
    EXPECT_EQ(body(linesOf(console.str()).at(0)), "still here");
    EXPECT_EQ(body(linesOf(readFile(folder / "log.txt")).at(0)), "still here");
}

// A link planted as the log must not let the log empty or overwrite another file, and a FIFO
// or folder there must not hold the game up: it is left alone and the channel reports false.
TEST(LogChannelTest, TheLogReplacesALinkInItsPlaceAndNeverOpensAFifo) {
    struct Case {
        const char* what;
        std::function<void(const std::string& log, const std::string& other)> plant;
        bool opened;
    };
    const Case cases[] = {
        {"symbolic link",
         [](const std::string& log, const std::string& other) {
             ASSERT_EQ(symlink(other.c_str(), log.c_str()), 0);
         },
         true},
        {"dangling symbolic link",
         [](const std::string& log, const std::string& other) {
             ASSERT_EQ(symlink((other + ".new").c_str(), log.c_str()), 0);
         },
         true},
        {"hard link",
         [](const std::string& log, const std::string& other) {
             ASSERT_EQ(link(other.c_str(), log.c_str()), 0);
         },
         true},
        {"FIFO",
         [](const std::string& log, const std::string&) {
             ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
         },
         false},
        {"folder",
         [](const std::string& log, const std::string&) { ASSERT_EQ(mkdir(log.c_str(), 0700), 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string log = folder / "log.txt";
        const std::string other = folder / "precious.txt";
        writeFile(other, "the player's own\n");
        c.plant(log, other);
        LogChannel channel;
        EXPECT_EQ(channel.addFile(log), c.opened);
        channel << "logged\n";
        EXPECT_EQ(readFile(other), "the player's own\n");
        EXPECT_FALSE(std::filesystem::exists(other + ".new"));
        struct stat info {};
        ASSERT_EQ(lstat(log.c_str(), &info), 0);
        if (c.opened) {
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_nlink, 1u);
            EXPECT_EQ(body(linesOf(readFile(log)).at(0)), "logged");
        } else {
            EXPECT_FALSE(S_ISREG(info.st_mode)) << "left as it was";
        }
    }
}

// A FIFO that someone reads is still no log file: nothing is written into it.
TEST(LogChannelTest, AFifoWithAReaderIsNoLogFile) {
    TempFolder folder;
    const std::string log = folder / "log.txt";
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    const int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    LogChannel channel;
    EXPECT_FALSE(channel.addFile(log));
    channel << "logged\n";
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0);
    close(reader);
}

// On a full disk the lines still reach someone: once a write to the file fails, that line and
// every later one go to standard error.
TEST(LogChannelTest, LinesTheFileCannotTakeGoToStandardError) {
    TempFolder folder;
    std::ostringstream terminal;
    std::streambuf* const old = std::cerr.rdbuf(terminal.rdbuf());
    {
        LogChannel channel;
        ASSERT_TRUE(channel.addFile(folder / "errors.txt"));
        channel << "fits\n";
        const std::size_t size = readFile(folder / "errors.txt").size();
        {
            FileSizeLimit full(size);
            channel << "disk full\n";
        }
        channel << "later\n";
    }
    std::cerr.rdbuf(old);
    const auto file = linesOf(readFile(folder / "errors.txt"));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(body(file[0]), "fits");
    const auto lines = linesOf(terminal.str());
    ASSERT_EQ(lines.size(), 2u) << terminal.str();
    EXPECT_EQ(body(lines[0]), "disk full");
    EXPECT_EQ(body(lines[1]), "later");
}

TEST(LogChannelTest, WritesFromTwoThreadsNeverMixWithinOneValue) {
    std::ostringstream out;
    LogChannel channel(&out);
    const std::string as(200, 'a');
    const std::string bs(200, 'b');
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < 50; ++i)
            channel << text + "\n";
    };
    std::thread first(writer, as);
    std::thread second(writer, bs);
    first.join();
    second.join();
    const auto lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 100u);
    for (const auto& line : lines) {
        const std::string text = body(line);
        EXPECT_TRUE(text == as || text == bs);
    }
}

TEST(LogChannelTest, AStatementOfManyValuesReachesTheLogAsOneWholeLine) {
    std::ostringstream out;
    LogChannel channel(&out);
    // Each line is built from many small values, so threads that lock per value interleave.
    auto writer = [&](char letter) {
        for (int i = 0; i < 200; ++i) {
            channel << letter << letter << letter << letter << letter << letter << letter << letter
                    << letter << letter << i % 10 << "\n";
        }
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();
    const auto lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 400u);
    const std::regex whole("(a{10}|b{10})\\d");
    for (const auto& line : lines)
        EXPECT_TRUE(std::regex_match(body(line), whole)) << line;
}

TEST(LogChannelTest, OneStatementWithSeveralLinesStampsEachLine) {
    std::ostringstream out;
    LogChannel channel(&out);
    channel << "one\n"
            << 2 << "\n"
            << "three";
    channel << " goes on\n";
    const auto lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(body(lines[0]), "one");
    EXPECT_EQ(body(lines[1]), "2");
    EXPECT_EQ(body(lines[2]), "three goes on");
}

// The channel the game's end logs its last line to, in the child that the end ends, and what
// the channel's other stream took.
LogChannel* channelAtTheEnd = nullptr;
std::ostringstream* loggedAtTheEnd = nullptr;

void logTheShutdown(platform::LostDisplayEnding) {
    *channelAtTheEnd << "Quorbel shutdown.\n";
    reportToParent(loggedAtTheEnd->str());
}

void reportTheEndCut() {
    reportToParent(", cut short");
}

// At the game's end a terminal nobody reads takes no time: the line reaches the channel's other
// stream and the end goes on, where waiting on the pipe would leave it looking stuck and cut
// short.
TEST(LogChannelTest, TheEndLogsPastAFullTerminalWithoutWaitingOnIt) {
    using namespace std::chrono_literals;
    const ForkedChild child = forkChild([] {
        fillAsAFullTerminal({2});
        std::ostringstream logged;
        LogChannel channel(&std::cerr);
        channel.addStream(&logged);
        channelAtTheEnd = &channel;
        loggedAtTheEnd = &logged;
        platform::LostDisplayLimits limits;
        // Far longer than a line takes, and far shorter than a wait of seconds on the pipe.
        limits.stalledFor = 2s;
        platform::endOnLostDisplay(logTheShutdown, reportTheEndCut, limits);
        reportTheDisplayGone();
    });
    // Guards a child that never ends; the end is over at once.
    const ChildEnd ended = waitForChild(child, 20s);
    EXPECT_EQ(ended.exitCode, std::optional<int>(1)) << "after " << ended.seconds << " s";
    const auto lines = linesOf(ended.report);
    ASSERT_EQ(lines.size(), 1u) << ended.report;
    EXPECT_EQ(body(lines[0]), "Quorbel shutdown.");
}

} // namespace
