// The feedback text collected during a run: records of the form "Label"{"value"}.
#pragma once

#include <string>

extern std::string feedbackText;

void addComputerGuidRecord();
void addGameTimeRecord();
