#include "core/attribute_list.hpp"

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

namespace {

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

void skipBlanks(std::istream& in) {
    while (in.good() && isBlank(in.peek()))
        in.ignore();
}

} // namespace

AttributeMap& readAttributeList(std::istream& in, AttributeMap& out) {
    // Kept from call to call so its storage is reused for every token.
    static std::string token;
    // The last character taken with a plain get; a quote discarded as a delimiter is not one.
    char last = '\0';

    skipBlanks(in);
    for (;;) {
        const int first = in.peek();
        if (!in.good() || isDigit(first))
            return out;

        token.clear();
        bool inQuotes = false;
        while (in.good()) {
            int next = in.peek();
            if (next == '"' && last != '\\') {
                in.ignore();
                if (inQuotes)
                    break;
                inQuotes = true;
                next = in.peek();
            }
            if (isBlank(next) && !inQuotes)
                break;
            if (in.good()) {
                last = char(in.get());
                if (last != '\\')
                    token += last;
            }
        }

        const std::size_t equals = token.find('=');
        if (equals != std::string::npos && equals + 1 < token.size())
            out[token.substr(0, equals)] = token.substr(equals + 1);
        skipBlanks(in);
    }
}
