# Tests of the converter: kodaris_test(NAME sources... LIBS ...)

# CROSCII context analysis, checked against a plain reference model.
kodaris_test(croscii_context_test croscii_context_test.cpp reference/croscii_reference.cpp LIBS kodaris_core)
