# Tests of the installer: kodaris_test(NAME sources... LIBS ...)
kodaris_test(line_editor_test line_editor_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(installer_menus_test installer_menus_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(directory_prompt_test directory_prompt_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(batch_files_test batch_files_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(installer_e2e_test installer_e2e_test.cpp LIBS kodaris_test_support)
add_dependencies(installer_e2e_test ugradik kodaris)

# SLMR/OLX and BlueWave: the file transformations, then the flows end to end.
kodaris_test(slmr_olx_test slmr_olx_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(bluewave_test bluewave_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(mail_reader_flows_test mail_reader_flows_test.cpp LIBS ugradik_core kodaris_test_support)
add_dependencies(mail_reader_flows_test ugradik)
