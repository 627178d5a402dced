// AllegroGL's header for files that also use the game's Font: the X11 headers it pulls in
// name a type Font too, so inside them that type is called XFont.
#pragma once

#define Font XFont
#include <alleggl.h>
#undef Font
