# Tests of the converter: kodaris_test(NAME sources... LIBS ...)
kodaris_test(conversion_pass_test conversion_pass_test.cpp reference/conversion_reference.cpp LIBS kodaris_core kodaris_test_support)
kodaris_test(kodaris_run_test kodaris_run_test.cpp LIBS kodaris_core kodaris_test_support)

# Source detection
kodaris_test(source_detection_test source_detection_test.cpp LIBS kodaris_core kodaris_test_support)
