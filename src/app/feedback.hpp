// Hands the feedback text collected during a run to the "Feedback" program at exit.
#pragma once

#include "app/runner.hpp"
#include "core/feedback_text.hpp"

#include <string>

// Starts "Feedback" from this program's own folder and writes the whole text and a zero byte
// to its standard input; the program is not waited for.
void handOffFeedback();
// The same with the program given by its path.
void handOffFeedback(const std::string& program,
                     int writeTimeoutMs = Runner::defaultWriteTimeoutMs);
