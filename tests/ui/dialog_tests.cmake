# Tests of the dialog framework, the dialogs and their resources. The fake
# window system runs them headless on every build.
target_sources(quenvarix_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialog_command_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_exception_dlg_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_help_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_main_app_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_main_dlg_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_resource_script_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_dialog_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_fake_window_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework_text_encoding_test.cpp)
target_link_libraries(quenvarix_tests PRIVATE
  qv_main_dialog qv_exception_dialog qv_dialog_layouts qv_resource_writers
  qv_dialog_command_line qv_main_app qv_crash_dialog)

if(WIN32)
  # For the GUI check under Wine (tools/ci/wine-gui.sh): a driver that works
  # the dialogs from outside, and a program that faults on purpose to show
  # the report dialog. Both lie beside Quenvarix.exe.
  add_executable(dialog_gui_driver ${CMAKE_CURRENT_LIST_DIR}/dialog_gui_driver.cpp)
  target_link_libraries(dialog_gui_driver PRIVATE user32 shell32)
  add_executable(dialog_crash_demo WIN32 ${CMAKE_CURRENT_LIST_DIR}/dialog_crash_demo.cpp)
  target_link_libraries(dialog_crash_demo PRIVATE
    qv_crash qv_crash_dialog qv_program_resources)
  set_target_properties(dialog_gui_driver dialog_crash_demo PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

if(TARGET quenvarix)
  # For the GUI check of the Qt program (tools/ci/qt-gui.sh): a program that
  # faults on purpose, with the dialog program as its report's viewer.
  add_executable(dialog_crash_demo_linux
    ${CMAKE_CURRENT_LIST_DIR}/dialog_crash_demo_linux.cpp)
  target_link_libraries(dialog_crash_demo_linux PRIVATE qv_crash)
  set_target_properties(dialog_crash_demo_linux PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# Not under ThreadSanitizer: Qt is not built with it, so its own locks are
# invisible there and every queued event would look like a race.
if(TARGET qv_ui_framework_qt AND NOT QV_SANITIZE MATCHES "thread")
  # The dialogs again on the Qt backend, on Qt's offscreen platform.
  add_executable(quenvarix_qt_tests
    ${CMAKE_CURRENT_LIST_DIR}/qt/dialog_qt_backend_test.cpp
    ${CMAKE_SOURCE_DIR}/ui/resources/program_icon_qt.cpp)
  target_link_libraries(quenvarix_qt_tests PRIVATE
    GTest::gtest Qt6::Test qv_ui_framework_qt qv_main_dialog
    qv_exception_dialog qv_dialog_layouts qv_resource_writers qv_drive_source)
  gtest_discover_tests(quenvarix_qt_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
