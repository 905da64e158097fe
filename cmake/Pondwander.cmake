# Helpers shared by every folder of the project.

# Warnings for our own code only; library headers come in as SYSTEM includes.
add_library(pw_warnings INTERFACE)
target_compile_options(pw_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Werror>)

# -DPW_SANITIZE=ON: every target of the tree is built with AddressSanitizer and UBSan
# (use a tree of its own, e.g. build-asan, with CMAKE_BUILD_TYPE=Debug). Each of our
# executables links pw_sanitizer_defaults, which makes it check for leaks and stop at
# the first report of either sanitizer however it is started (ctest, by hand, or by a
# test); the *SAN_OPTIONS variables still override that.
add_library(pw_sanitizer_defaults INTERFACE)
if(PW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  target_sources(pw_sanitizer_defaults INTERFACE "${PROJECT_SOURCE_DIR}/tools/sanitizers/sanitizer_defaults.cpp")
  target_compile_definitions(pw_sanitizer_defaults INTERFACE
    PW_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tools/sanitizers/lsan.supp")
endif()

# pw_add_subdirectories(dir): add every direct child of dir that has a CMakeLists.txt,
# in name order (deterministic), skipping dir/platform when dir is src (added first).
function(pw_add_subdirectories dir)
  file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}/${dir}" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    set(path "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}")
    if(IS_DIRECTORY "${path}" AND EXISTS "${path}/CMakeLists.txt")
      if(NOT ("${dir}" STREQUAL "src" AND "${child}" STREQUAL "platform"))
        add_subdirectory("${path}")
      endif()
    endif()
  endforeach()
endfunction()

# pw_add_library(name SOURCES ... DEPS ...): a static library of our own code.
# Include paths are rooted at src/, so code includes "platform/core/core.h".
function(pw_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_property(GLOBAL APPEND PROPERTY PW_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE pw_warnings ${A_PRIVATE_DEPS})
endfunction()

# pw_add_test(name SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
# Tests run from the project root so content/ and tests/ fixtures resolve; their
# environment (SDL's headless drivers, PW_BUILD_DIR) is set by tests/support/test_main.cpp.
function(pw_add_test name)
  if(NOT PW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} pw_test_support GTest::gtest GTest::gmock pw_warnings pw_sanitizer_defaults)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# pw_add_bench(name SOURCES ... DEPS ...): a Google Benchmark executable (built, not run by CI).
function(pw_add_bench name)
  if(NOT PW_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark pw_warnings pw_sanitizer_defaults)
endfunction()
