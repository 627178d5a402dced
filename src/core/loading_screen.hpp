// What runs while the game's data loads during the platform set-up.
#pragma once

class Conf;

// Loads the datafile with the packfile password in force, then points gameData at the
// single-object file. For now on the main thread, without a screen of its own.
void runLoadingScreen(Conf& conf);
