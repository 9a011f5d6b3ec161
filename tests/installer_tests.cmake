# Tests of the installer: kodaris_test(NAME sources... LIBS ...)
