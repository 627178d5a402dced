// The page words of the form widgets: check boxes, text fields, sliders, pictures, shapes,
// timers and the highscore table.
#pragma once

// Adds the words to the page builder's registry; called once at start-up, again is harmless.
void registerFormWidgets();
