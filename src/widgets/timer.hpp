// An invisible page element that queues its "action" each time "time" milliseconds ran out.
#pragma once

#include "core/stopwatch.hpp"
#include "gui/widget.hpp"

namespace widgets {

class Timer : public Widget {
public:
    bool onTick() override;
    // Re-reads "time" and starts the period over; a negative, absent or unreadable time
    // disarms the timer.
    void refresh() override;

    stopwatch clock;
    bool armed = false;
};

} // namespace widgets
