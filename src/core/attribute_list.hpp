// The one reader of key=value token lists: "settings.txt", ".prefs" files and page lines.
#pragma once

#include <istream>
#include <map>
#include <string>

using AttributeMap = std::map<std::string, std::string>;

// The blanks between tokens: space, tab, and the line and page ends.
bool isBlank(int c);

// Adds every key=value token of the stream to out (a later key replaces an earlier value)
// until the next token would begin with a digit, which stays unread, or the stream ends.
// Blanks separate tokens; double quotes let a token hold blanks; a backslash makes the
// double quote after it an ordinary character and is itself never stored.
// Not re-entrant: main thread only.
AttributeMap& readAttributeList(std::istream& in, AttributeMap& out);
