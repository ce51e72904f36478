# What the Windows build adds before the targets: GoogleTest from /usr/src/googletest and the
# runner of the .exe tests under wine.
set(TALIVEN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TALIVEN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own warnings are not ours to fix.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
# GoogleTest names its targets GTest::gtest and GTest::gtest_main itself, as the Linux package does.

# Every test program runs through the wrapper, with the wine prefix inside this build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
    ${CMAKE_BINARY_DIR}/wineprefix)

# One CTest test per GoogleTest program: a wine start costs about a second, too much to pay
# once per test case. Further arguments are the program's (a --gtest_filter).
function(taliven_add_gtest target)
  add_test(NAME ${target} COMMAND ${target} ${ARGN})
  set_tests_properties(${target} PROPERTIES TIMEOUT 300)
endfunction()
