// The attribute script of the pages: one line per change, such as "(int)score.value += 10".
#pragma once

#include <string>

// Runs every line of the script against the widgets of activeGui; a faulty line is logged
// and skipped.
void smartParse(const std::string& script);
