// The feedback text collected during a run: records of the form "Label"{...}.
#pragma once

#include <string>

extern std::string feedbackText;

// Appends the record "label"{body}; the caller escapes and quotes what the body holds.
void addFeedbackRecord(const std::string& label, const std::string& body);
void addComputerGuidRecord();
void addGameTimeRecord();
