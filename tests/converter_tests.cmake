# Tests of the converter: kodaris_test(NAME sources... LIBS ...)
