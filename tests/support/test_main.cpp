#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // CTest gives a discovered test only the first entry of the ENVIRONMENT list set
  // in pw_add_test (gtest_discover_tests flattens the list), so the suite's
  // environment is set here too, without overriding what the caller chose.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("PW_BUILD_DIR", PW_BUILD_DIR, 0);
  setenv("PW_SOURCE_DIR", PW_SOURCE_DIR, 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
