// Teaches the page builder the words of the concrete widgets.
#pragma once

namespace widgets {

// Once at start-up, before the first page is built; calling it again changes nothing.
void registerWidgetElements();

} // namespace widgets
