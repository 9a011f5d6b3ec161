# Tests of the host layer: kodaris_test(NAME sources... LIBS ...)
