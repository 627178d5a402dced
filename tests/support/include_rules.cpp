#include "support/include_rules.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Lowest first: a folder may include itself and the folders before it.
constexpr std::array<const char*, 8> layers = {"platform", "core",    "media",   "game",
                                               "gui",      "widgets", "screens", "app"};

// Headers made by the build rather than kept in a layer.
constexpr std::array<const char*, 1> generatedHeaders = {"build_settings.hpp"};

// Operating-system headers: only the platform layer speaks to the system directly.
constexpr std::array<const char*, 13> systemHeaders = {
    "unistd.h", "fcntl.h",  "poll.h",  "sched.h",   "spawn.h", "pthread.h", "signal.h",
    "netdb.h",  "dirent.h", "dlfcn.h", "termios.h", "pwd.h",   "grp.h"};
constexpr std::array<const char*, 5> systemPrefixes = {"sys/", "netinet/", "arpa/", "X11/",
                                                       "alsa/"};

// Position in the layer order, or -1 for a folder that is no layer; for example "gui" gives 4 and
// "tools" gives -1.
int layerRank(const std::string& name) {
    const auto found = std::find(layers.begin(), layers.end(), name);
    return found == layers.end() ? -1 : int(found - layers.begin());
}

// Text before the first slash, or empty for a path with none: "core/x.hpp" gives "core" and
// "main.cpp" gives "".
std::string firstComponent(const std::string& path) {
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// rfind from position 0 can only match at the start, so this never scans the rest of the text.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool isSystemHeader(const std::string& header) {
    return std::find(systemHeaders.begin(), systemHeaders.end(), header) != systemHeaders.end() ||
           std::any_of(systemPrefixes.begin(), systemPrefixes.end(),
                       [&](const char* prefix) { return startsWith(header, prefix); });
}

// The rule a quoted include breaks, or an empty text.
std::string quotedRule(const std::string& file, const std::string& header) {
    // The size test keeps a header named just ".cpp" out of this rule.
    if (header.size() > 4 && header.compare(header.size() - 4, 4, ".cpp") == 0)
        return "nothing includes a .cpp";
    const std::string fromLayer = firstComponent(file);
    // A file directly under the root is the entry point, and it may include headers from app/
    // only.
    if (fromLayer.empty()) {
        if (firstComponent(header) != "app")
            return "the entry includes only app";
        return {};
    }
    // Generated headers sit outside every layer, so the rank check below would reject them; every
    // layer except platform may include them.
    if (std::find(generatedHeaders.begin(), generatedHeaders.end(), header) !=
        generatedHeaders.end())
        return fromLayer == "platform" ? "platform includes nothing of the game" : std::string();
    const std::string toLayer = firstComponent(header);
    const int to = layerRank(toLayer);
    // Also catches a bare "x.hpp" with no folder, since its first component is empty.
    if (to < 0)
        return "include by the header's folder path (platform, core, media, game, gui, widgets, "
               "screens or app)";
    // For example, core (rank 1) including media/sound.hpp (rank 2) is rejected; media including
    // core passes.
    if (to > layerRank(fromLayer))
        return fromLayer + " may not include " + toLayer + " (includes go from " + toLayer +
               " down only)";
    return {};
}

// The rule an angle-bracket include breaks, or an empty text.
std::string angleRule(const std::string& file, const std::string& header) {
    const std::string fromLayer = firstComponent(file);
    // Root-level files have an empty layer, so the system-header rule below also applies to the
    // entry point.
    if (startsWith(header, "allegro/internal/"))
        return "nothing includes Allegro's internal headers";
    // Only this exact path is exempt, not the rest of platform.
    if (header == "alleggl.h" || startsWith(header, "GL/"))
        return file == "platform/allegro_gl.hpp"
                   ? std::string()
                   : "only platform/allegro_gl.hpp includes AllegroGL and OpenGL";
    if (isSystemHeader(header) && fromLayer != "platform")
        return "only platform includes POSIX, X11, ALSA or socket headers";
    return {};
}

} // namespace

std::vector<IncludeViolation> checkIncludes(const std::string& sourceRoot) {
    // Group 1 holds the opening delimiter and group 2 the path; only the first include on a line
    // is seen.
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<IncludeViolation> found;
    const fs::path root(sourceRoot);
    std::vector<fs::path> files;
    // Throws std::filesystem_error when the root cannot be opened.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".hpp"))
            files.push_back(entry.path());
    }
    // Sorting fixes the order of the results, whatever order the directory iterator yields.
    std::sort(files.begin(), files.end());

    for (const fs::path& path : files) {
        // generic_string uses forward slashes, so firstComponent and the layer names match on
        // every platform.
        const std::string file = path.lexically_relative(root).generic_string();
        const std::string fromLayer = firstComponent(file);
        std::ifstream in(path);
        std::string text;
        int lineNumber = 0;
        if (!fromLayer.empty() && layerRank(fromLayer) < 0)
            found.push_back({file, 0, {}, "every source lies in a layer's folder"});
        while (std::getline(in, text)) {
            ++lineNumber;
            std::smatch match;
            if (!std::regex_search(text, match, includeLine))
                continue;
            const std::string header = match[2];
            const bool quoted = match[1] == "\"";
            const std::string rule = quoted ? quotedRule(file, header) : angleRule(file, header);
            if (!rule.empty())
                found.push_back({file, lineNumber, quoted ? header : "<" + header + ">", rule});
        }
    }
    return found;
}

// An empty include (a file-level violation) or one already in angle brackets is printed as it is;
// a quoted one is wrapped, for example "core/x.cpp:6: #include "media/sound.hpp": core may not
// include media ...".
std::string describe(const IncludeViolation& violation) {
    return violation.file + ":" + std::to_string(violation.line) + ": #include " +
           (violation.include.empty() || violation.include[0] == '<'
                ? violation.include
                : "\"" + violation.include + "\"") +
           ": " + violation.rule;
}
