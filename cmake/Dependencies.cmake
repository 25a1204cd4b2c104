# Every external library comes from a Debian package.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# libimagequant runs on GNU OpenMP (libgomp); the PNG kind sets that
# runtime's thread count per thread, so it links the same runtime, whichever
# compiler builds our code (clang's own OpenMP would be another runtime).
find_library(GOMP_LIBRARY NAMES libgomp.so.1 gomp REQUIRED)
add_library(gomp::gomp UNKNOWN IMPORTED)
set_target_properties(gomp::gomp PROPERTIES IMPORTED_LOCATION "${GOMP_LIBRARY}")

pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(IMAGEQUANT REQUIRED IMPORTED_TARGET imagequant)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisenc vorbisfile)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)

# libzopfli ships no pkg-config file.
find_path(ZOPFLI_INCLUDE_DIR zopfli/zopfli.h REQUIRED)
find_library(ZOPFLI_LIBRARY zopfli REQUIRED)
add_library(zopfli::zopfli UNKNOWN IMPORTED)
set_target_properties(zopfli::zopfli PROPERTIES
  IMPORTED_LOCATION "${ZOPFLI_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${ZOPFLI_INCLUDE_DIR}")

if(MARROWKIT_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # stb_image: the tests read textures back as the game reads them.
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
endif()
if(MARROWKIT_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
