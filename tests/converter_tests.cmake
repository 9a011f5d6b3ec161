# Tests of the converter: kodaris_test(NAME sources... LIBS ...)
kodaris_test(byte_scan_test byte_scan_test.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(conversion_pass_test conversion_pass_test.cpp reference/conversion_reference.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(kernels_test kernels_test.cpp LIBS kodaris_core kodaris_test_support LABELS slow)
kodaris_test(croscii_kernels_test croscii_kernels_test.cpp reference/conversion_reference.cpp LIBS kodaris_core kodaris_test_support LABELS slow)
kodaris_test(kodaris_run_test kodaris_run_test.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(file_id_set_test file_id_set_test.cpp LIBS kodaris_core)
kodaris_test(kodaris_cli_test kodaris_cli_test.cpp LIBS kodaris_test_support)
kodaris_test(kodaris_help_cli_test kodaris_help_cli_test.cpp LIBS kodaris_test_support LABELS slow)

# Source detection
kodaris_test(source_detection_test source_detection_test.cpp reference/detection_reference.cpp LIBS kodaris_core kodaris_test_support)

# User-defined standards
kodaris_test(user_standard_test user_standard_test.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(user_table_test user_table_test.cpp LIBS kodaris_core kodaris_test_support)

# CROSCII context analysis, checked against a plain reference model.
kodaris_test(croscii_context_test croscii_context_test.cpp reference/croscii_reference.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(detection_run_test detection_run_test.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(user_standard_cli_test user_standard_cli_test.cpp LIBS kodaris_test_support)
kodaris_test(kodaris_pty_test kodaris_pty_test.cpp LIBS kodaris_test_support)

# File sets
kodaris_test(file_sets_run_test file_sets_run_test.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(file_sets_cli_test file_sets_cli_test.cpp LIBS kodaris_test_support)

# Code pages and UTF-8
kodaris_test(code_pages_test code_pages_test.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(utf8_test utf8_test.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(detection_kernels_test detection_kernels_test.cpp LIBS kodaris_core kodaris_test_support)

# Faults, signals, parallel runs and large inputs through the real binary.
kodaris_test(kodaris_faults_cli_test kodaris_faults_cli_test.cpp LIBS kodaris_test_support)
add_dependencies(kodaris_faults_cli_test kodaris)
kodaris_test(kodaris_large_cli_test kodaris_large_cli_test.cpp LIBS kodaris_test_support LABELS slow)
add_dependencies(kodaris_large_cli_test kodaris)
# Files that change under a run, others' links, size limits and unchanged files.
kodaris_test(file_safety_cli_test file_safety_cli_test.cpp LIBS kodaris_test_support)
add_dependencies(file_safety_cli_test kodaris)

# UTF-8 through the pass and detection, against the reference and iconv.
kodaris_test(utf8_pass_test utf8_pass_test.cpp reference/conversion_reference.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(kodaris_unix_cli_test kodaris_unix_cli_test.cpp LIBS kodaris_test_support)
add_dependencies(kodaris_unix_cli_test kodaris)

# Installed into a prefix, as a package puts the programs.
kodaris_test(install_cli_test install_cli_test.cpp LIBS kodaris_test_support)
target_compile_definitions(install_cli_test PRIVATE KODARIS_CMAKE_COMMAND="${CMAKE_COMMAND}"
                                                   KODARIS_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                                   KODARIS_READELF="${CMAKE_READELF}")
add_dependencies(install_cli_test kodaris ugradik)

# The manual pages: every message in the glossary, and nothing for mandoc to report.
kodaris_test(manual_pages_test manual_pages_test.cpp LIBS kodaris_test_support)

# The README's guides, run as written against the built programs.
kodaris_test(readme_guides_test readme_guides_test.cpp LIBS kodaris_test_support)

# The pass suites again with each kernel forced (a kernel the processor lacks
# falls back to the best it has).
foreach(kernel scalar sse2 avx2 avx512)
  foreach(suite byte_scan_test conversion_pass_test utf8_pass_test)
    gtest_discover_tests(${suite} DISCOVERY_TIMEOUT 60 TEST_SUFFIX .${kernel}
                         PROPERTIES ENVIRONMENT KODARIS_KERNEL=${kernel} LABELS kernel)
  endforeach()
  gtest_discover_tests(kernels_test DISCOVERY_TIMEOUT 60 TEST_SUFFIX .${kernel} TEST_FILTER "KernelsThroughThePass.*"
                       PROPERTIES ENVIRONMENT KODARIS_KERNEL=${kernel} LABELS kernel)
endforeach()

# Every failure's cause named, in both languages, through the real binary.
kodaris_test(failure_causes_cli_test failure_causes_cli_test.cpp LIBS kodaris_test_support)
add_dependencies(failure_causes_cli_test kodaris)
kodaris_test(messages_test messages_test.cpp LIBS kodaris_core kodaris_test_support)

# The bash completion, sourced into bash and asked to complete command lines.
kodaris_test(completion_cli_test completion_cli_test.cpp LIBS kodaris_test_support)
add_dependencies(completion_cli_test kodaris)

# Many files at once (--jobs) against one at a time.
kodaris_test(jobs_cli_test jobs_cli_test.cpp LIBS kodaris_test_support)
add_dependencies(jobs_cli_test kodaris)

# Detection and the UTF-8 validator with each kernel forced.
foreach(kernel scalar sse2 avx2 avx512)
  foreach(suite source_detection_test utf8_test detection_run_test)
    gtest_discover_tests(${suite} DISCOVERY_TIMEOUT 60 TEST_SUFFIX .${kernel}
                         PROPERTIES ENVIRONMENT KODARIS_KERNEL=${kernel} LABELS kernel)
  endforeach()
endforeach()
