// "settings.txt" as the game reads it at start, and the attribute reader on its own as the
// page lines use it: tokens until one begins with a digit, then the rest again.
#include "core/attribute_list.hpp"
#include "core/settings.hpp"
#include "fuzz_support.hpp"

#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietLogs();
    const std::string path = scratchFolder() + "settings.txt";
    writeBytes(path, data, size);
    Settings read;
    read.path = path;
    read.load();

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (int lines = 0; lines < 64 && in.good(); ++lines) {
        AttributeMap values;
        readAttributeList(in, values);
        // A page line goes on after the number that stopped the list.
        int number = 0;
        if (!(in >> number)) {
            in.clear();
            in.ignore();
        }
    }
    return 0;
}
