find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
# Debian's SDL2_image version file is broken: ask for no version.
find_package(SDL2_image REQUIRED)
find_package(SDL2_mixer REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# Pictures are decoded with libpng, libjpeg and giflib directly: each of them
# tells a picture's size before it takes memory for its pixels (see
# platform/media/ImageFile.cpp).
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(GIF REQUIRED IMPORTED_TARGET libgif)
if(DELV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(DELV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
