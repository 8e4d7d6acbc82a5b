# Which tests the Windows build leaves out (tests/windows.cmake), each with its reason.

# Tests of what Linux alone has, or of the build machine's tools: they stay with the Linux
# build.
set(NOPEUSTESTI_TESTS_NOT_FOR_WINDOWS
  # Counts the workloads' calls under callgrind, a Linux tool, through the phase runner.
  bench/workloads_test.cpp
  # Its fixture ends fontconfig through dlsym; on Windows the chart draws with Windows' fonts,
  # which need not match Linux's pixel for pixel.
  compare/comparison_chart_test.cpp
  # Named pipes, /dev/full and the other special files of a POSIX system.
  files/output_target_test.cpp
  # Its fixture writes to a stream in memory (open_memstream), which Windows lacks; the JSON
  # writer's output is read back on Windows by the measuring and comparison tests.
  report/json_writer_test.cpp
  # POSIX signals; Windows ends a console program by its console's control events, whose
  # handler has tests of its own.
  report/termination_signals_test.cpp
  # Saves from children made by fork, through a symbolic link, and saves ended by SIGKILL;
  # files/shared_results_file_windows_test.cpp shows both on Windows, with TerminateProcess.
  results/save_result_concurrent_test.cpp
  results/save_result_crash_test.cpp
  # A results file on a tmpfs of a mount namespace of its own.
  results/save_result_shared_file_test.cpp
  # Its fixture saves in a child made by fork (as another user, under a file size limit) and
  # makes dangling symbolic links; shared_results_file_windows_test.cpp covers Windows' saves.
  run_data/record_save_test.cpp
  # Runs a body in a forked child, as another user: the fixture of the tests above alone.
  support/child_run.cpp
)

