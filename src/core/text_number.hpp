// Numbers and flags read from the text of key=value files and page variables.
#pragma once

#include <sstream>
#include <string>

// Reads a value of the field's type from the start of the text, as a standard input stream
// does (leading blanks skipped, trailing text ignored; a bool is a number that is 0 or 1).
// The field changes only when the text parses and fits: since C++11 a failed extraction
// would write 0, the type's limit or true into it.
template <typename T> [[nodiscard]] bool numberFromText(const std::string& text, T& field) {
    std::istringstream in(text);
    T value{};
    if (!(in >> value))
        return false;
    field = value;
    return true;
}
