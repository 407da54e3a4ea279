# The desktop backend's tests run in a real X server of their own (Xvfb),
# started by the test command itself.
if(TARGET vextora_toolkit_desktop)
  find_program(XVFB_RUN xvfb-run)
  if(NOT XVFB_RUN)
    message(WARNING "xvfb-run not found: the desktop tests are left out (scripts/install-deps.sh installs it)")
  else()
    set(desktop_test_dir ${CMAKE_CURRENT_LIST_DIR})
    file(GLOB desktop_tests CONFIGURE_DEPENDS ${desktop_test_dir}/*.cpp)
    add_executable(test_desktop ${desktop_tests})
    target_include_directories(test_desktop PRIVATE ${desktop_test_dir})
    target_link_libraries(test_desktop PRIVATE GTest::gtest vextora_toolkit_desktop vextora_wx vextora_toolkit_internals)
    add_executable(desktop_fatal_probe ${desktop_test_dir}/probe/fatal_probe.cpp)
    target_link_libraries(desktop_fatal_probe PRIVATE vextora_toolkit_desktop)
    target_compile_definitions(test_desktop PRIVATE FATAL_PROBE="$<TARGET_FILE:desktop_fatal_probe>")
    add_dependencies(test_desktop desktop_fatal_probe)

    # A 24-bit screen so that pixels read back are the pixels drawn; -n keeps
    # clear of the other X test's display numbers when ctest runs them at once;
    # -noreset keeps the server from resetting, and refusing the next client,
    # whenever the last one goes.
    set(desktop_xvfb ${XVFB_RUN} -a -n 71 -s "-screen 0 1280x1024x24 -nolisten tcp -noreset")
    add_test(NAME desktop_backend COMMAND ${desktop_xvfb} $<TARGET_FILE:test_desktop> --gtest_filter=-SmallScreen.*)
    set_tests_properties(desktop_backend PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1;NO_AT_BRIDGE=1")
    # A screen smaller than the main window.
    set(small_xvfb ${XVFB_RUN} -a -n 81 -s "-screen 0 640x480x24 -nolisten tcp -noreset")
    add_test(NAME desktop_small_screen COMMAND ${small_xvfb} $<TARGET_FILE:test_desktop> --gtest_filter=SmallScreen.*)
    set_tests_properties(desktop_small_screen PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1;NO_AT_BRIDGE=1")

    # The whole program, started as a user would start it, against the same
    # program on the headless toolkit. Screenshots stay in desktop-artefacts/.
    find_package(X11 REQUIRED)
    add_executable(test_desktop_program ${desktop_test_dir}/program/program_test.cpp)
    target_link_libraries(test_desktop_program PRIVATE GTest::gtest GTest::gtest_main vextora_ui vextora_toolkit_headless X11::X11)
    target_compile_definitions(test_desktop_program PRIVATE
      VEXTORA_PROGRAM="$<TARGET_FILE:vextora2>"
      VEXTORA_SAMPLE="${PROJECT_SOURCE_DIR}/data/sample.bmp"
      DESKTOP_ARTEFACTS="${CMAKE_BINARY_DIR}/desktop-artefacts")
    add_executable(desktop_window_probe ${desktop_test_dir}/program/window_probe.cpp)
    target_link_libraries(desktop_window_probe PRIVATE vextora_ui vextora_toolkit_desktop vextora_wx)
    target_compile_definitions(test_desktop_program PRIVATE WINDOW_PROBE="$<TARGET_FILE:desktop_window_probe>")
    add_dependencies(test_desktop_program vextora2 desktop_window_probe)
    set(program_xvfb ${XVFB_RUN} -a -n 91 -s "-screen 0 1280x1024x24 -nolisten tcp -noreset")
    add_test(NAME desktop_program COMMAND ${program_xvfb} $<TARGET_FILE:test_desktop_program>)
    set_tests_properties(desktop_program PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1;NO_AT_BRIDGE=1")
  endif()
endif()
