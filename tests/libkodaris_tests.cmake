# The library from C, from Python and from an installed consumer's build.
enable_language(C)

add_executable(libkodaris_cli_test libkodaris_cli_test.c)
target_link_libraries(libkodaris_cli_test PRIVATE kodaris_static)
set_target_properties(libkodaris_cli_test PROPERTIES LINKER_LANGUAGE CXX)
add_dependencies(libkodaris_cli_test kodaris)
add_test(NAME libkodaris_cli_test COMMAND libkodaris_cli_test $<TARGET_FILE:kodaris>)

find_package(Threads REQUIRED)
add_executable(libkodaris_threads_test libkodaris_threads_test.c)
target_link_libraries(libkodaris_threads_test PRIVATE kodaris_static Threads::Threads)
set_target_properties(libkodaris_threads_test PROPERTIES LINKER_LANGUAGE CXX)
add_test(NAME libkodaris_threads_test COMMAND libkodaris_threads_test)

# A sanitized library cannot be loaded into a plain python3 or linked by a
# plain consumer: those two run in the plain build.
if(TARGET kodaris_shared AND NOT KODARIS_SANITIZE)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    add_test(NAME libkodaris_python_test
             COMMAND ${Python3_EXECUTABLE} -m unittest -v libkodaris_python_test
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(libkodaris_python_test PROPERTIES ENVIRONMENT
      "KODARIS_LIBRARY=$<TARGET_FILE:kodaris_shared>;PYTHONPATH=${PROJECT_SOURCE_DIR}/converter/libkodaris/python;KODARIS_PROGRAM=$<TARGET_FILE:kodaris>")
  endif()
  add_test(NAME libkodaris_consumer_cli_test
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer -DC_COMPILER=${CMAKE_C_COMPILER}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/libkodaris_consumer_test.cmake)
endif()
