// Window tests run in parallel; each process gets an X server of its own, so no test sees
// another's windows or reads back pixels another window covers.
#include "support/game_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display. The server is never destroyed: Allegro closes its
    // connection only at exit, and the server ends with this process.
    if (!testing::GTEST_FLAG(list_tests)) {
        const XServer* display = new XServer;
        setenv("DISPLAY", display->display().c_str(), 1);
    }
    return RUN_ALL_TESTS();
}
