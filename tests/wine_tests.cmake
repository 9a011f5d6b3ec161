# The real-binary suites once more, against the Windows programs under Wine,
# labelled "wine": configure with -DKODARIS_WINDOWS_BIN_DIR=<folder of
# kodaris.exe and ugradik.exe> and run `ctest -L wine`. The same test
# executables run the Windows programs when KODARIS_TEST_HOST is "wine".
set(KODARIS_WINDOWS_BIN_DIR "" CACHE PATH "Folder of the Windows programs for the Wine runs (empty: no Wine runs)")
if(NOT KODARIS_WINDOWS_BIN_DIR)
  return()
endif()
find_program(KODARIS_WINE NAMES wine64 PATHS /usr/lib/wine REQUIRED)
set(KODARIS_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix of the Wine runs")

target_compile_definitions(kodaris_test_support PRIVATE
  KODARIS_WINDOWS_BIN_DIR="${KODARIS_WINDOWS_BIN_DIR}"
  KODARIS_WINE="${KODARIS_WINE}"
  KODARIS_WINE_PREFIX="${KODARIS_WINE_PREFIX}")

set(wine_environment WINEPREFIX=${KODARIS_WINE_PREFIX} WINEDEBUG=-all KODARIS_WINE=${KODARIS_WINE}
  KODARIS_WINDOWS_BIN_DIR=${KODARIS_WINDOWS_BIN_DIR})

# The prefix is made once, before any run, and kept for later ones.
add_test(NAME wine.prefix COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/wine_prefix.sh)
set_tests_properties(wine.prefix PROPERTIES LABELS wine FIXTURES_SETUP wine_prefix
  ENVIRONMENT "${wine_environment}")

# The Windows host layer's own tests, a Windows program too, run while no
# test has drives of its own (tests/support/wine_host.h).
find_program(KODARIS_FLOCK flock REQUIRED)
add_test(NAME wine.windows_host_test COMMAND ${KODARIS_FLOCK} -s ${KODARIS_WINE_PREFIX}/kodaris-drives.lock
  ${KODARIS_WINE} ${KODARIS_WINDOWS_BIN_DIR}/windows_host_test.exe)
set_tests_properties(wine.windows_host_test PROPERTIES LABELS wine FIXTURES_REQUIRED wine_prefix
  ENVIRONMENT "${wine_environment}")

# Console programs need no display: neither program may try to open a window.
add_test(NAME wine.no_window COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/wine_no_window.sh)
set_tests_properties(wine.no_window PROPERTIES LABELS wine FIXTURES_REQUIRED wine_prefix
  ENVIRONMENT "${wine_environment}")

# kodaris_wine_suite(TARGET FILTER): the gtest cases of TARGET that FILTER
# selects, as wine.<case>. The only variable given here is the switch: the
# settings come from the build, as lists do not pass through the discovery.
function(kodaris_wine_suite target filter)
  gtest_discover_tests(${target} TEST_PREFIX wine. TEST_FILTER "${filter}" DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS wine ENVIRONMENT KODARIS_TEST_HOST=wine FIXTURES_REQUIRED wine_prefix)
endfunction()

# Every suite of the real programs (named *_cli_test) but those about POSIX
# itself: signals, other users, file size and address space limits, FIFOs and
# sparse files (kodaris_faults_cli_test, kodaris_large_cli_test), killing at
# system calls with strace (interrupted_flows_cli_test), Unix pipelines and
# shell loops (kodaris_unix_cli_test), POSIX permissions met by another user
# (failure_causes_cli_test), `cmake --install` of this build
# (install_cli_test), the bash completion (completion_cli_test), the
# library's test in C, which is no GoogleTest suite (libkodaris_cli_test),
# links, owners and /proc (file_safety_cli_test), and the installer's journals
# planted with POSIX modes, owners and links (installer_journal_cli_test).
# The terminal tests (*_pty_test) are not among them either: they watch the
# POSIX terminal's own settings, which a Windows console does not have; the
# Windows console has its own test, on Wine's console.
set(posix_only kodaris_faults_cli_test kodaris_large_cli_test interrupted_flows_cli_test kodaris_unix_cli_test
  install_cli_test failure_causes_cli_test completion_cli_test libkodaris_cli_test file_safety_cli_test
  installer_journal_cli_test jobs_cli_test)
get_property(test_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(target IN LISTS test_targets)
  if(target MATCHES "_cli_test$" AND NOT target IN_LIST posix_only)
    kodaris_wine_suite(${target} "*")
  endif()
endforeach()

# The Windows console: key events from Wine's console on a pseudo-terminal.
add_executable(wine_console_test wine_console_test.cpp)
target_link_libraries(wine_console_test PRIVATE kodaris_test_support GTest::gtest GTest::gtest_main)
target_include_directories(wine_console_test PRIVATE ${PROJECT_SOURCE_DIR})
kodaris_wine_suite(wine_console_test "*")
