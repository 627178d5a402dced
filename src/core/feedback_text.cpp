/*
 * Appends "label"{body} records to feedbackText; the two fixed records quote a single number as
 * their body.
 */
#include "core/feedback_text.hpp"

#include "core/clock.hpp"
#include "core/settings.hpp"

std::string feedbackText;

void addFeedbackRecord(const std::string& label, const std::string& body) {
    feedbackText += "\"" + label + "\"{" + body + "}\n";
}

void addComputerGuidRecord() {
    addFeedbackRecord("Computer GUID", "\"" + std::to_string(settings.guid) + "\"");
}

void addGameTimeRecord() {
    addFeedbackRecord("Game Time", "\"" + std::to_string(frameClock.elapsedSeconds()) + "\"");
}
