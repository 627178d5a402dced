#include "core/log_channel.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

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

} // namespace
