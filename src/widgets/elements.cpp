#include "widgets/elements.hpp"

#include "gui/element_registry.hpp"
#include "widgets/button.hpp"
#include "widgets/level_selector.hpp"
#include "widgets/list_box.hpp"
#include "widgets/profile_selector.hpp"
#include "widgets/thumbnail.hpp"
#include "widgets/text.hpp"

#include <memory>

namespace widgets {

namespace {

template <typename T> std::unique_ptr<Widget> make() {
    return std::make_unique<T>();
}

} // namespace

void registerWidgetElements() {
    registerElement("Button", make<Button>);
    registerElement("MiniButton", make<MiniButton>);
    registerElement("Text", make<Text>);
    registerElement("ListBox", make<ListBox>);
    registerElement("LevelSelector", make<LevelSelector>);
    registerElement("ProfileSelector", make<ProfileSelector>);
    registerElement("Thumbnail", make<Thumbnail>);
}

} // namespace widgets
