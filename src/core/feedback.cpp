/*
 * Builds the feedback text as quoted label-and-value records and hands it to the Feedback program
 * that sits beside the game's executable. The records append to feedbackText in call order, and
 * the hand-over writes the whole text at once.
 */
#include "core/feedback.hpp"

#include "core/clock.hpp"
#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "platform/files.hpp"

std::string feedbackText;

namespace {

void addRecord(const std::string& label, const std::string& value) {
    // For example, label "Game Time" and value "12" append the line "Game Time"{"12"}; the value
    // is not escaped.
    feedbackText += "\"" + label + "\"{\"" + value + "\"}\n";
}

} // namespace

void addComputerGuidRecord() {
    addRecord("Computer GUID", std::to_string(settings.guid));
}

void addGameTimeRecord() {
    addRecord("Game Time", std::to_string(frameClock.elapsedSeconds()));
}

void handOffFeedback() {
    // Only the program beside the game, never one found through the current folder or PATH.
    if (platform::executablePath().empty()) {
        errorLog << "Warning, unable to find the game's own folder; feedback not sent.\n";
        return;
    }
    handOffFeedback(platform::executableFolder() + "Feedback");
}

void handOffFeedback(const std::string& program, int writeTimeoutMs) {
    Runner feedback(program, {}, writeTimeoutMs);
    feedback.write(feedbackText);
}
