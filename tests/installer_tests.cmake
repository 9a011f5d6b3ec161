# Tests of the installer: kodaris_test(NAME sources... LIBS ...). By suffix:
# _test a unit, _run_test a whole flow or program run in process through a
# scripted host, _cli_test the real binary with keys on a pipe, _pty_test the
# real binary on a pseudo-terminal.
kodaris_test(line_editor_test line_editor_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(directory_prompt_test directory_prompt_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(batch_files_test batch_files_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(slmr_olx_test slmr_olx_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(bluewave_test bluewave_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(undo_journal_test undo_journal_test.cpp LIBS ugradik_core kodaris_test_support)

kodaris_test(installer_menus_run_test installer_menus_run_test.cpp LIBS ugradik_core kodaris_test_support)
kodaris_test(mail_reader_flows_run_test mail_reader_flows_run_test.cpp LIBS ugradik_core kodaris_test_support)

kodaris_test(installer_cli_test installer_cli_test.cpp LIBS kodaris_test_support)
add_dependencies(installer_cli_test ugradik kodaris)
kodaris_test(mail_reader_flows_cli_test mail_reader_flows_cli_test.cpp LIBS kodaris_test_support)
add_dependencies(mail_reader_flows_cli_test ugradik)
kodaris_test(installer_pty_test installer_pty_test.cpp LIBS kodaris_test_support)
add_dependencies(installer_pty_test ugradik)
# Every point of every install and removal killed under strace.
kodaris_test(interrupted_flows_cli_test interrupted_flows_cli_test.cpp LIBS ugradik_core kodaris_test_support)
add_dependencies(interrupted_flows_cli_test ugradik)
# Journals, links and modes as another user could leave them.
kodaris_test(installer_journal_cli_test installer_journal_cli_test.cpp LIBS ugradik_core kodaris_test_support)
add_dependencies(installer_journal_cli_test ugradik)
