#include "core/feedback_text.hpp"

#include "core/clock.hpp"
#include "core/settings.hpp"

std::string feedbackText;

namespace {

void addRecord(const std::string& label, const std::string& value) {
    feedbackText += "\"" + label + "\"{\"" + value + "\"}\n";
}

} // namespace

void addComputerGuidRecord() {
    addRecord("Computer GUID", std::to_string(settings.guid));
}

void addGameTimeRecord() {
    addRecord("Game Time", std::to_string(frameClock.elapsedSeconds()));
}
