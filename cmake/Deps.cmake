# Every Debian library the engine layer stands on. scripts/install-deps installs them.
find_package(SDL2 2.26 REQUIRED CONFIG)              # SDL2::SDL2
find_package(SDL2_image REQUIRED CONFIG)             # no version: Debian's version file is broken
find_package(SDL2_ttf 2.20 REQUIRED CONFIG)          # SDL2_ttf::SDL2_ttf
find_package(box2d 2.4 REQUIRED CONFIG)              # box2d::box2d
find_package(nlohmann_json 3.11 REQUIRED CONFIG)     # nlohmann_json::nlohmann_json
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)   # OpenSSL::Crypto
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)        # PkgConfig::STB
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)  # PkgConfig::FONTCONFIG
if(PW_BUILD_TESTS)
  find_package(GTest REQUIRED)                       # GTest::gtest_main, GTest::gmock
endif()
if(PW_BUILD_BENCH)
  find_package(benchmark REQUIRED)                   # benchmark::benchmark
endif()

# Recast/Detour ship neither a CMake config nor a .pc file.
find_path(RECAST_INCLUDE_DIR DetourNavMesh.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${lib}_LIBRARY NAMES ${lib} REQUIRED)
  add_library(RecastNavigation::${lib} UNKNOWN IMPORTED)
  set_target_properties(RecastNavigation::${lib} PROPERTIES
    IMPORTED_LOCATION "${RECAST_${lib}_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}")
endforeach()
set_property(TARGET RecastNavigation::DetourCrowd     APPEND PROPERTY INTERFACE_LINK_LIBRARIES RecastNavigation::Detour)
set_property(TARGET RecastNavigation::DetourTileCache APPEND PROPERTY INTERFACE_LINK_LIBRARIES RecastNavigation::Detour)
