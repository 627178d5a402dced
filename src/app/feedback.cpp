#include "app/feedback.hpp"

#include "core/log_channel.hpp"
#include "platform/files.hpp"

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
