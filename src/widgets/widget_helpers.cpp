#include "widgets/widget_helpers.hpp"

#include "core/clock.hpp"
#include "core/input.hpp"
#include "core/profile.hpp"
#include "gui/widget.hpp"
#include "media/sound.hpp"

#include <allegro.h>

#include <utility>

namespace widgets {

namespace {

std::function<void(const std::string&)>& soundListener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}

int visitName(const char* name, int, void* param) {
    (*static_cast<const std::function<void(const std::string&)>*>(param))(name);
    return 0;
}

} // namespace

Point designPointer(int originX, int originY) {
    ScreenSeam& seam = screenSeam();
    return Point{seam.mouseX() * 640 / seam.modeWidth() - originX,
                 seam.mouseY() * 480 / seam.modeHeight() - originY};
}

bool mouseButtonDown() {
    return screenSeam().mouseButtons() != 0;
}

int mouseWheelPosition() {
    return screenSeam().mouseWheel();
}

bool takeKey(int& key) {
    ScreenSeam& seam = screenSeam();
    if (!seam.keyPressed())
        return false;
    key = seam.readKey();
    return true;
}

void clearKeys() {
    screenSeam().clearKeys();
}

std::uint32_t frameMillis() {
    return frameClock.elapsedMilliseconds();
}

Widget* firstWidgetWith(Gui* page, const std::string& key, const std::string& value) {
    if (!page)
        return nullptr;
    for (const auto& widget : page->widgets) {
        const auto found = widget->attributes.find(key);
        if (found != widget->attributes.end() && found->second == value)
            return widget.get();
    }
    return nullptr;
}

void playMenuSound(const std::string& name) {
    playSample(name, SoundParams{0.5f, 1.0f, 1.0f});
    if (soundListener())
        soundListener()(name);
}

void setMenuSoundListener(std::function<void(const std::string&)> listener) {
    soundListener() = std::move(listener);
}

void forEachProfileFile(const std::function<void(const std::string& path)>& visit) {
    const std::string pattern = profilesFolder + "*";
    // Folders hold no profile; other files that are no regular file are skipped as read.
    for_each_file_ex(pattern.c_str(), 0, FA_DIREC, visitName,
                     const_cast<std::function<void(const std::string&)>*>(&visit));
}

} // namespace widgets
