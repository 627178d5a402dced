#include "app/program.hpp"

#include <allegro.h>

int main(int argc, char** argv) {
    // Allegro finds the program's own file, and the datafile appended to it, through these.
    __crt0_argc = argc;
    __crt0_argv = argv;
    return programMain(argc, argv);
}
