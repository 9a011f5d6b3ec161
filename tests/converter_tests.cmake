# Tests of the converter: kodaris_test(NAME sources... LIBS ...)

# User-defined standards
kodaris_test(user_standard_test user_standard_test.cpp LIBS kodaris_core kodaris_test_support)
