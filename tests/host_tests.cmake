# Tests of the host layer: kodaris_test(NAME sources... LIBS ...)

# Reads keys through the host and prints their codes; the console tests run it
# on a pipe and on a pseudo-terminal.
add_executable(platform_key_echo ${CMAKE_CURRENT_SOURCE_DIR}/platform_key_echo_main.cpp)
target_link_libraries(platform_key_echo PRIVATE kodaris_host)

kodaris_test(dos_names_test dos_names_test.cpp LIBS kodaris_host)
kodaris_test(platform_names_test platform_names_test.cpp LIBS kodaris_host kodaris_test_support)
kodaris_test(platform_files_test platform_files_test.cpp LIBS kodaris_host kodaris_test_support)
kodaris_test(platform_search_test platform_search_test.cpp LIBS kodaris_host kodaris_test_support)
kodaris_test(platform_console_test platform_console_test.cpp LIBS kodaris_host kodaris_test_support)
add_dependencies(platform_console_test platform_key_echo)
