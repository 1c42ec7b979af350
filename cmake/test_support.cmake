# What both test trees build on: GoogleTest, the support library, the options of test code and
# the programs that the tests run beside the updater. Included by tests/CMakeLists.txt in the
# 64-bit build (tests/index_check uses it too) and by tests/win32/CMakeLists.txt in the 32-bit one.

# Test code is built without optimisation: it is compiled on every fresh machine and CI run, and
# half of its build time went to optimising code that runs once (the program's own libraries
# that the tests link keep the release's options).
function(ledg_test_options target)
  target_compile_options(${target} PRIVATE -O0 ${LEDG_WARNINGS})
endfunction()

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -O0)

# Windows spelling (Z:\...) of a host path, for the programs under Wine.
function(ledg_wine_path out host_path)
  string(REPLACE "/" "\\\\" p "${host_path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()

file(GLOB LEDG_SUPPORT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
add_library(ledg_test_support STATIC ${LEDG_SUPPORT_SOURCES})
ledg_test_options(ledg_test_support)
ledg_include_view(ledg_test_support platform)
# The headers that every test file reads, compiled once for all test programs: they were two
# thirds of a test file's build time.
target_precompile_headers(ledg_test_support PRIVATE <windows.h> <gtest/gtest.h> <chrono>
                          <functional> <memory> <string> <vector>)
target_include_directories(ledg_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
ledg_wine_path(LEDG_WIN_BUILD_DIR ${CMAKE_BINARY_DIR})
ledg_wine_path(LEDG_WIN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
target_compile_definitions(ledg_test_support PUBLIC
  LEDG_BUILD_DIR=L"${LEDG_WIN_BUILD_DIR}" LEDG_SOURCE_DIR=L"${LEDG_WIN_SOURCE_DIR}")
# The 32-bit programs run emulated, several times slower: a run of the updater and a test as a
# whole are given four times the 64-bit limits (tests/support/watchdog.h).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  target_compile_definitions(ledg_test_support PUBLIC LEDG_SLOWDOWN=4)
endif()
target_link_libraries(ledg_test_support PUBLIC gtest PRIVATE ledg_platform)

# A test program's files read the support library's compiled headers.
function(ledg_test_headers target)
  target_precompile_headers(${target} REUSE_FROM ledg_test_support)
endfunction()

# A program that the tests start (a console entry with wide arguments), in the folder of the
# caller's test programs, where they look for it.
function(ledg_test_helper name source)
  add_executable(${name} ${source})
  ledg_test_options(${name})
  target_link_options(${name} PRIVATE -municode)
endfunction()

# Another program holding files for a while (a scanner, a viewer, a spooler) for the tests of
# the waits.
function(ledg_add_hold_helper)
  ledg_test_helper(hold_helper ${PROJECT_SOURCE_DIR}/tests/hold_helper/hold_helper.cpp)
endfunction()

# The main window's index check for one program folder, as its menu runs it: the demo's driver,
# the benchmarks' and the 32-bit test's.
function(ledg_add_run_index_check)
  ledg_test_helper(run_index_check ${PROJECT_SOURCE_DIR}/tests/index_check/run_index_check.cpp)
  ledg_include_view(run_index_check app)
  target_include_directories(run_index_check PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(run_index_check PRIVATE ledg_app ledg_ui_resources ws2_32)
endfunction()
