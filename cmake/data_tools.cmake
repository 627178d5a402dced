# The programs the data build runs, found once for every generator.

# Debian's own Python: the tools need nothing beyond its standard library.
find_program(QUORBEL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QUORBEL_PYTHON python3 REQUIRED)
find_program(QUORBEL_DAT dat REQUIRED)
find_program(QUORBEL_EXEDAT exedat REQUIRED)
find_program(QUORBEL_RSVG rsvg-convert REQUIRED)
find_program(QUORBEL_CONVERT convert REQUIRED)
find_program(QUORBEL_SOX sox REQUIRED)
# Not the prefix FREETYPE: FindX11 runs FindFreetype, whose plain FREETYPE_INCLUDE_DIRS would
# replace pkg-config's on every configure after the first and rebuild the font.
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
find_file(QUORBEL_FONT_FILE DejaVuSans-Bold.ttf
          PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
