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
  # A results file on a tmpfs of a mount namespace of its own.
  results/save_result_shared_file_test.cpp
)

# Tests that wait for sources still without their Windows forms (NOPEUSTESTI_WINDOWS_PENDING in
# cmake/windows.cmake), or that set up their fixtures with POSIX calls that those forms will
# bring: each joins the Windows suite when what it needs does.
set(NOPEUSTESTI_WINDOWS_PENDING_TESTS
  # The file layer: opening, locking, replacing, and the POSIX fixtures that hold a lock or
  # start a child (support/held_lock.cpp, support/child_run.cpp).
  support/held_lock.cpp
  support/child_run.cpp
  files/files_test.cpp
  results/save_result_test.cpp
  results/save_result_concurrent_test.cpp
  results/save_result_crash_test.cpp
  run_data/record_save_test.cpp
  flow/program_settings_test.cpp
  measure/measure_mode_test.cpp
  # The export reader (its named-pipe case is POSIX alone).
  report/export_reader_test.cpp
  # The comparison's inputs and mode: the reading of folders and exports, and fixtures of
  # symbolic and hard links and named pipes.
  compare/comparison_inputs_test.cpp
  compare/compare_mode_test.cpp
  # The results folder and the launch: the user's identity and home.
  launch/results_folder_test.cpp
  # Invocations started as processes, and their ending by signals.
  measure/invocations_test.cpp
  measure/stopping_invocation_test.cpp
  measure/measurement_reports_test.cpp
  # The console's file channels (console/files.cpp), which every test of a screen, a record or
  # the flow of the program reaches through the console.
  console/console_test.cpp
  flow/key_storm_test.cpp
  flow/program_test.cpp
  flow/run_benchmark_test.cpp
  listing/table_listing_test.cpp
  results/comparison_table_test.cpp
  results/results_screen_test.cpp
  run_data/precise_seconds_test.cpp
  run_data/result_record_test.cpp
  shell/menus_test.cpp
  # The export reader, through the comparisons of exports.
  compare/comparison_copies_test.cpp
  compare/comparison_drift_design_test.cpp
  compare/comparison_drift_test.cpp
  compare/comparison_test.cpp
  compare/comparison_verdict_test.cpp
  compare/comparison_warnings_test.cpp
  # The checked standard output, the launch, the progress line, and the copies with phase 3.
  launch/checked_output_test.cpp
  launch/launch_test.cpp
  measure/progress_line_test.cpp
  measure/copies_test.cpp
  measure/measurement_warnings_test.cpp
  # The window's start (the X server's errors have no Windows counterpart yet) and the
  # program's thread beside it, which reaches the file channels.
  platform/sdl/sdl_window_test.cpp
  platform/sdl/program_thread_test.cpp
)
