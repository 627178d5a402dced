// Building a page from its description, one element a line.
#include "gui/gui.hpp"

#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "core/text_number.hpp"
#include "gui/element_registry.hpp"

#include <sstream>

namespace {

template <typename T> std::string asText(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string flag(bool value) {
    return value ? "1" : "0";
}

// The text of a "settings::" name, or nothing.
bool settingText(const std::string& name, std::string& out) {
    if (name.compare(0, 10, "settings::") != 0)
        return false;
    const std::string field = name.substr(10);
    if (field == "mute")
        out = flag(settings.mute);
    else if (field == "sfxVolume")
        out = asText(settings.sfxVolume);
    else if (field == "musicVolume")
        out = asText(settings.musicVolume);
    else if (field == "screenWidth")
        out = asText(settings.screenWidth);
    else if (field == "screenHeight")
        out = asText(settings.screenHeight);
    else if (field == "colorDepth")
        out = asText(settings.colorDepth);
    else if (field == "fullscreen")
        out = flag(settings.fullscreen);
    else if (field == "fpsDisplay")
        out = flag(settings.fpsDisplay);
    else if (field == "averageFps")
        out = flag(settings.averageFps);
    else if (field == "particleEffects")
        // The player's choice; before anyone signs in, the machine's.
        out = flag(currentProfile ? currentProfile->particleEffects : settings.particleEffects);
    else
        return false;
    return true;
}

bool namesProfileValue(const std::string& value) {
    return value.compare(0, 9, "profile::") == 0;
}

// The text a setting or the current profile gives the name; the name itself when neither
// knows it.
std::string liveText(const std::string& name) {
    std::string text;
    if (settingText(name, text))
        return text;
    if (currentProfile) {
        bool found = false;
        text = currentProfile->getVariable(name, &found);
        if (found)
            return text;
    }
    return name;
}

// True when the value now stands for a setting or a profile value, which may change while the
// page lives; a page variable is the page's for good.
bool substitute(std::string& value, const AttributeMap& variables) {
    std::string text;
    bool live = false;
    if (settingText(value, text)) {
        value = text;
        live = true;
    }
    if (currentProfile) {
        bool found = false;
        text = currentProfile->getVariable(value, &found);
        if (found) {
            value = text;
            live = true;
        }
    }
    // Without a player the name stays as written, for a later refresh to fill.
    live = live || namesProfileValue(value);
    const auto variable = variables.find(value);
    if (variable != variables.end()) {
        value = variable->second;
        live = false;
    }
    return live;
}

// Page places and sizes beyond any screen would overflow the sums drawing and hit tests make
// of them; such a number is taken as the nearest one within reach.
constexpr int farthest = 32767;

int withinReach(int value, const std::string& word) {
    if (value >= -farthest && value <= farthest)
        return value;
    const int kept = value < 0 ? -farthest : farthest;
    gameLog << "Warning, a page line \"" << word << "\" gives the place or size " << value
            << ", taken as " << kept << ".\n";
    return kept;
}

// A whole number from the stream, or the field left as it was.
bool readWhole(std::istream& in, int& field, const std::string& word) {
    int value = 0;
    if (!(in >> value))
        return false;
    field = withinReach(value, word);
    return true;
}

// A whole number from an attribute's text, or the field left as it was.
void wholeFromText(const std::string& text, int& field, const std::string& word) {
    int value = 0;
    if (numberFromText(text, value))
        field = withinReach(value, word);
}

} // namespace

// "\n" and "\t" become their characters, but only with two more characters after the
// backslash: a "\n" ending the line stays as it is.
std::string applyEscapes(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 2 < line.size() && (line[i + 1] == 'n' || line[i + 1] == 't')) {
            out += line[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            out += line[i];
        }
    }
    return out;
}

void Gui::refreshLiveValues() {
    for (const LiveValue& live : liveValues) {
        const std::string text = liveText(live.name);
        // A player who left takes nothing away: the page keeps the last values shown.
        if (text != live.name)
            live.widget->attributes[live.key] = text;
    }
}

void Gui::parse(std::istream& text, const AttributeMap& variables) {
    activeGui = this;
    AttributeMap carried;
    char flipCharacter = 0;

    std::string raw;
    while (text && std::getline(text, raw)) {
        std::istringstream line(applyEscapes(raw));
        std::string word;
        if (!(line >> word))
            continue;

        if (word == "Window") {
            readAttributeList(line, carried);
            if (carried["isInstant"] == "1") {
                isInstant = true;
                colour = Color(0.0f, 0.0f, 0.0f, 0.0f);
            }
            const std::pair<const char*, float*> components[] = {
                {"r", &colour.r}, {"g", &colour.g}, {"b", &colour.b}, {"a", &colour.a}};
            for (const auto& [key, field] : components) {
                const auto found = carried.find(key);
                if (found != carried.end())
                    (void)numberFromText(found->second, *field);
            }
            const std::pair<const char*, int*> sizes[] = {
                {"w", &w}, {"h", &h}, {"x", &x}, {"y", &y}};
            for (const auto& [key, field] : sizes) {
                const auto found = carried.find(key);
                if (found != carried.end())
                    wholeFromText(found->second, *field, word);
            }
            title = carried["title"];
            if (carried["box"] != "off")
                box = true;
            continue;
        }

        std::unique_ptr<Widget> widget = makeElement(word);
        if (!widget)
            continue;
        Widget& made = *widget;
        readAttributeList(line, made.attributes);

        if (made.attributes.count("hasFocus")) {
            if (focused)
                focused->hasFocus = false;
            made.hasFocus = true;
            focused = &made;
        }

        for (auto& entry : made.attributes) {
            const std::string written = entry.second;
            if (substitute(entry.second, variables))
                liveValues.push_back(LiveValue{&made, entry.first, written});
        }

        int* const numbers[] = {&made.drawRect.x, &made.drawRect.y, &made.drawRect.w,
                                &made.drawRect.h};
        bool allFour = true;
        for (int* field : numbers) {
            if (!readWhole(line, *field, word)) {
                allFour = false;
                break;
            }
        }
        made.hitRect = made.drawRect;

        const std::pair<const char*, int*> hitFields[] = {{"xcol", &made.hitRect.x},
                                                          {"ycol", &made.hitRect.y},
                                                          {"wcol", &made.hitRect.w},
                                                          {"hcol", &made.hitRect.h}};
        for (const auto& [key, field] : hitFields) {
            const auto found = made.attributes.find(key);
            if (found != made.attributes.end())
                wholeFromText(found->second, *field, word);
        }

        const auto flip = made.attributes.find("flipX");
        if (flip != made.attributes.end()) {
            // The character outlives the line: a blank value keeps what the last one read.
            for (char c : flip->second) {
                if (!isBlank(c)) {
                    flipCharacter = c;
                    break;
                }
            }
            if (flipCharacter != 0)
                made.drawRect.x = -made.drawRect.x;
        }

        if (allFour)
            readAttributeList(line, carried);

        if (!carried.empty()) {
            listeners.emplace_back();
            ActionListener& listener = listeners.back();
            made.addListener(&listener.receiver);
            listener.widget = &made;
            listener.keyAction = carried["keyAction"];
            listener.focusAction = carried["focusAction"];
            listener.unfocusAction = carried["unfocusAction"];
            listener.hoverAction = carried["hoverAction"];
            listener.leaveAction = carried["leaveAction"];
            listener.clickAction = carried["clickAction"];
            listener.releaseAction = carried["releaseAction"];
        }

        widgets.push_back(std::move(widget));
        if (word == "OnLoad")
            pushAction(made.attributes["activationAction"], &made);
    }

    for (const auto& each : widgets)
        each->refresh();
}
