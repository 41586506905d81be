# Every library we call comes from Debian and is found through pkg-config.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# ALSA, under SDL2's audio, only to keep its error lines off the terminal.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec theora)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# FFmpeg carries the platform's DirectShow movie source (demuxing, decoding,
# pixel conversion).
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
# An MP3 encoder: the asset generator encodes the game's music with it, and
# the tests make their own MP3 data with it.
pkg_check_modules(LAME REQUIRED IMPORTED_TARGET lame)
# The asset generator draws the game's pictures with cairo.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft)
# Tests only: the Ogg Vorbis encoder (libvorbis-dev), so that Ogg Vorbis
# decoding is tested on data the tests make themselves.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis)
# Benchmarks only: pixman, the yardstick of the software renderer's blits.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
# Tests only: the Theora encoder, so that movies are made at test time.
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
