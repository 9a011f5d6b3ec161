# Tests of the converter: kodaris_test(NAME sources... LIBS ...)

# Source detection
kodaris_test(source_detection_test source_detection_test.cpp LIBS kodaris_core kodaris_test_support)
