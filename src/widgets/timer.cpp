#include "widgets/timer.hpp"

#include "core/text_number.hpp"
#include "gui/gui.hpp"

#include <algorithm>
#include <cstdint>

namespace widgets {

bool Timer::onTick() {
    if (!clock.expired())
        return false;
    // Periods missed while the page was away give one action, not one each.
    if (armed && activeGui)
        activeGui->pushAction(attributes["action"], this);
    refresh();
    return false;
}

void Timer::refresh() {
    long long period = -1;
    if (!numberFromText(attributes["time"], period))
        period = -1;
    armed = period >= 0;
    if (armed)
        clock.start(std::uint32_t(std::min<long long>(period, UINT32_MAX)));
}

} // namespace widgets
