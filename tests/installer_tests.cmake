# Tests of the installer: kodaris_test(NAME sources... LIBS ...)
kodaris_test(line_editor_test line_editor_test.cpp LIBS ugradik_core kodaris_test_support)

# SLMR/OLX and BlueWave: the file transformations, then the flows end to end.
kodaris_test(slmr_olx_test slmr_olx_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(bluewave_test bluewave_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(mail_reader_flows_test mail_reader_flows_test.cpp LIBS ugradik_core kodaris_test_support)
