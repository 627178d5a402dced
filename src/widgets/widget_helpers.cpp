#include "widgets/widget_helpers.hpp"

#include "core/clock.hpp"
#include "core/file_reading.hpp"
#include "core/input.hpp"
#include "core/profile.hpp"
#include "gui/gui.hpp"
#include "gui/widget.hpp"
#include "media/sound.hpp"
#include "platform/files.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace widgets {

namespace {

std::function<void(const std::string&)>& soundListener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}

using Names = std::vector<std::string>;

// The names last listed in the profiles folder, with the folder as it was just before.
struct ProfileListing {
    std::string folder;
    platform::FileStamp stamp;
    std::shared_ptr<const Names> names;
    // Only a folder whose last change the clock has left behind: a change in the same clock
    // step as that one could leave the stamp as it is.
    bool reusable = false;
};

// The reading of the page's input pass while one runs, so that a widget's handler sees what the
// pass hit-tested with; a fresh look outside a pass.
PointerReading pointerNow() {
    if (const PointerReading* pass = pointerOfInputPass())
        return *pass;
    return screenSeam().readPointer();
}

} // namespace

Point designPointer(int originX, int originY) {
    const PointerReading pointer = pointerNow();
    return Point{pointer.designX - originX, pointer.designY - originY};
}

int mouseButtonsHeld() {
    return pointerNow().buttons;
}

bool mouseButtonDown() {
    return mouseButtonsHeld() != 0;
}

int mouseWheelPosition() {
    return pointerNow().wheel;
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
    static ProfileListing listing;
    // Every profile made, removed or renamed changes the folder; what a file holds is read
    // by the visitor each time.
    const platform::FileStamp stamp = platform::fileStamp(profilesFolder);
    if (!listing.reusable || listing.folder != profilesFolder || listing.stamp != stamp) {
        // Folders hold no profile; other files that are no regular file are skipped as read.
        auto names = std::make_shared<Names>(playerFilesIn(profilesFolder, std::string()));
        listing.folder = profilesFolder;
        listing.stamp = stamp;
        listing.names = std::move(names);
        listing.reusable = stamp.exists && stamp.settled();
    }
    // Held here: a visitor may list the folder again.
    const std::shared_ptr<const Names> names = listing.names;
    for (const std::string& path : *names)
        visit(path);
}

} // namespace widgets
