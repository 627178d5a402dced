/*
 * Applies lines of the form "(type)name.key op value" to the widgets of activeGui: smartParse
 * splits the script at newlines, and runLine finds the widget whose name attribute matches, then
 * writes the attribute as an int result, a float result or plain text, chosen by the cast. Both
 * the current and the given text go through readNumber, so text that does not start with a number
 * counts as 0.
 */
#include "gui/smart_parse.hpp"

#include "core/attribute_list.hpp"
#include "core/log_channel.hpp"
#include "gui/gui.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::size_t skipBlanks(const std::string& s, std::size_t i) {
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

std::size_t skipDigits(const std::string& s, std::size_t i) {
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    return i;
}

// A sign, digits with an optional point and an optional exponent; nothing else (no "inf",
// "nan" or hex), and 0 when the text does not start with a number.
float readNumber(const std::string& text) {
    // Only the scanned prefix reaches strtof: for "  -3.5e2px" that is "-3.5e2", giving -350, and
    // an exponent with no digits, as in "4e", is left off.
    std::size_t i = skipBlanks(text, 0);
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    i = skipDigits(text, i);
    bool anyDigit = i > digitsStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = i + 1;
        const std::size_t end = skipDigits(text, fraction);
        anyDigit = anyDigit || end > fraction;
        i = end;
    }
    if (!anyDigit)
        return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t end = skipDigits(text, e);
        if (end > e)
            i = end;
    }
    return std::strtof(text.substr(start, i - start).c_str(), nullptr);
}

// Toward zero, held to the int range.
std::int64_t whole(float value) {
    // Values at or past the int limits clamp; the rest drop their fraction, so 2.9 gives 2 and
    // -2.9 gives -2.
    if (value >= float(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= float(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return std::int64_t(std::trunc(value));
}

std::string floatText(float value) {
    char text[32];
    // %g keeps six significant digits, so 1234567 is written 1.23457e+06.
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

enum class Op { none, assign, add, subtract };

void runLine(const std::string& line) {
    if (line.empty())
        return;
    std::size_t i = 0;
    std::string type;
    // The cast is whatever stands between '(' and the first ')'; only int, float and double change
    // how the value is used.
    if (line[0] == '(') {
        const std::size_t close = line.find(')');
        if (close == std::string::npos) {
            gameLog << "smartParse: Missing ')'\n";
            return;
        }
        type = line.substr(1, close - 1);
        i = close + 1;
    }
    const std::size_t nameStart = i;
    while (i < line.size() && isNameChar(line[i]))
        ++i;
    const std::string widgetName = line.substr(nameStart, i - nameStart);
    // Names take only ASCII letters and digits, so "hi_score.value" stops at '_' and is logged,
    // while a bare "score" does nothing.
    if (i >= line.size())
        return;
    if (line[i] != '.') {
        gameLog << "smartParse: Expected a dot here.\n";
        return;
    }
    const std::size_t keyStart = ++i;
    while (i < line.size() && isNameChar(line[i]))
        ++i;
    const std::string key = line.substr(keyStart, i - keyStart);
    Widget* const widget = activeGui->findWidget("name", widgetName);
    if (!widget) {
        gameLog << "smartParse: Widget named " << widgetName << " not found.\n";
        return;
    }
    if (i >= line.size())
        return;
    std::string& attribute = widget->attributes[key];
    i = skipBlanks(line, i);
    // With fewer than two characters left, as in "a.b =", the line ends with the text unchanged.
    if (line.size() - i < 2)
        return;
    Op op = Op::none;
    bool rest = true;
    if (line[i] == '-') {
        if (line[i + 1] == '=') {
            op = Op::subtract;
            i += 2;
        } else {
            rest = false;
        }
    } else if (line[i] == '+') {
        if (line[i + 1] == '=') {
            op = Op::add;
            i += 2;
        } else {
            gameLog << "smartParse: '+' is not a valid token here.\n";
            rest = false;
        }
    } else if (line[i] == '=') {
        op = Op::assign;
        ++i;
    }
    i = skipBlanks(line, i);
    // A '-' or '+' without '=' after it, or nothing after the operator, clears the attribute.
    if (!rest || i >= line.size()) {
        attribute.clear();
        return;
    }
    const std::string value = line.substr(i);
    const float before = readNumber(attribute);
    const float given = readNumber(value);
    // For "(int)score.value += 10" on "25.7", 25 plus 10 stores "35"; with no operator the old
    // number is kept as a whole number.
    if (type == "int") {
        std::int64_t result = whole(before);
        if (op == Op::add)
            result += whole(given);
        else if (op == Op::subtract)
            result -= whole(given);
        else if (op == Op::assign)
            result = whole(given);
        attribute = std::to_string(result);
    } else if (type == "float" || type == "double") {
        float result = before;
        if (op == Op::add)
            result = before + given;
        else if (op == Op::subtract)
            result = before - given;
        else if (op == Op::assign)
            result = given;
        attribute = floatText(result);
    } else {
        attribute = value;
    }
}

} // namespace

void smartParse(const std::string& script) {
    if (!activeGui) {
        gameLog << "smartParse: no active page\n";
        return;
    }
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        runLine(script.substr(start, end - start));
        start = end + 1;
    }
}
