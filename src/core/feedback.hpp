// The feedback text collected during a run and handed to the "Feedback" program at exit.
#pragma once

#include <string>

extern std::string feedbackText;

void addComputerGuidRecord();
void addGameTimeRecord();
// Starts "Feedback" and writes the whole text to it. Stub until the child-process runner lands.
void handOffFeedback();
