/*
 * Registers a factory for each of seven form-widget words, each building a default-constructed
 * widget of the matching class from the widgets namespace.
 */
#include "widgets/form_widgets.hpp"

#include "gui/element_registry.hpp"
#include "widgets/check_box.hpp"
#include "widgets/image.hpp"
#include "widgets/input.hpp"
#include "widgets/local_highscore.hpp"
#include "widgets/primitive.hpp"
#include "widgets/slider.hpp"
#include "widgets/timer.hpp"

#include <memory>

namespace {

template <typename T> std::unique_ptr<Widget> make() {
    return std::make_unique<T>();
}

} // namespace

// Every word here maps to the same class as in registerWidgetElements.
void registerFormWidgets() {
    registerElement("CheckBox", make<widgets::CheckBox>);
    registerElement("Input", make<widgets::Input>);
    registerElement("Slider", make<widgets::Slider>);
    registerElement("LocalHighscore", make<widgets::LocalHighscore>);
    registerElement("Image", make<widgets::Image>);
    registerElement("Primitive", make<widgets::Primitive>);
    registerElement("Timer", make<widgets::Timer>);
}
