/*
 * Maps each page element word to a factory that builds a fresh widget of the matching class, so
 * the page builder can create widgets from the words it reads.
 */
#include "widgets/elements.hpp"

#include "gui/element_registry.hpp"
#include "widgets/bonus_selector.hpp"
#include "widgets/button.hpp"
#include "widgets/check_box.hpp"
#include "widgets/image.hpp"
#include "widgets/input.hpp"
#include "widgets/local_highscore.hpp"
#include "widgets/primitive.hpp"
#include "widgets/slider.hpp"
#include "widgets/timer.hpp"
#include "widgets/level_selector.hpp"
#include "widgets/list_box.hpp"
#include "widgets/profile_selector.hpp"
#include "widgets/thumbnail.hpp"
#include "widgets/text.hpp"

#include <memory>

namespace widgets {

namespace {

// Each instantiation returns a default-constructed widget, handed to the caller through
// unique_ptr.
template <typename T> std::unique_ptr<Widget> make() {
    return std::make_unique<T>();
}

} // namespace

// The seven words from CheckBox to Timer are also registered, with the same classes, by
// registerFormWidgets.
void registerWidgetElements() {
    registerElement("Button", make<Button>);
    registerElement("MiniButton", make<MiniButton>);
    registerElement("Text", make<Text>);
    registerElement("ListBox", make<ListBox>);
    registerElement("LevelSelector", make<LevelSelector>);
    registerElement("ProfileSelector", make<ProfileSelector>);
    registerElement("BonusSelector", make<BonusSelector>);
    registerElement("Thumbnail", make<Thumbnail>);
    registerElement("CheckBox", make<CheckBox>);
    registerElement("Input", make<Input>);
    registerElement("Slider", make<Slider>);
    registerElement("LocalHighscore", make<LocalHighscore>);
    registerElement("Image", make<Image>);
    registerElement("Primitive", make<Primitive>);
    registerElement("Timer", make<Timer>);
}

} // namespace widgets
