/*
 * Loads gameData's datafile and logs success, then turns off Allegro's packfile password and
 * points gameData at bg.dat.
 */
#include "core/loading_screen.hpp"

#include "core/log_channel.hpp"
#include "media/data_file.hpp"

#include <allegro.h>

void runLoadingScreen(Conf& conf) {
    (void)conf;
    gameLog << "Loading datafile.\n";
    if (gameData.load())
        gameLog << "Datafile loaded.\n";
    packfile_password(nullptr);
    gameData.setFileName("bg.dat");
}
