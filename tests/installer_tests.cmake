# Tests of the installer: kodaris_test(NAME sources... LIBS ...)
kodaris_test(line_editor_test line_editor_test.cpp LIBS ugradik_core kodaris_test_support)
