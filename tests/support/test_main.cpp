#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // The suite's environment: SDL's headless drivers and where the build is,
  // without overriding what the caller chose.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("PW_BUILD_DIR", PW_BUILD_DIR, 0);
  setenv("PW_SOURCE_DIR", PW_SOURCE_DIR, 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
