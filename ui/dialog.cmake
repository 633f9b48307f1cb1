# The dialog program: a small dialog framework of our own over Win32, the
# main dialog and the application, the crash report dialog, and the
# resources written from the dialog layouts at build time.

add_library(qv_ui_framework STATIC
  ${CMAKE_CURRENT_LIST_DIR}/framework/clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/dialog_init_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/dialog_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/message_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/utf16_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/win_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/window_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/wnd.cpp)
target_link_libraries(qv_ui_framework PUBLIC qv_platform)
if(WIN32)
  target_sources(qv_ui_framework PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/framework/cp932_conversion_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framework/win32/win32_window_system.cpp)
  target_link_libraries(qv_ui_framework PRIVATE user32 gdi32 comdlg32 shell32)
else()
  target_sources(qv_ui_framework PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/framework/cp932_conversion_iconv.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framework/no_native_window_system.cpp)
endif()

# The one description of each dialog's layout.
add_library(qv_dialog_layouts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_dialog/dialog_layouts.cpp)
target_link_libraries(qv_dialog_layouts PUBLIC qv_ui_framework)

add_library(qv_main_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_dialog/help_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_dialog/main_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_dialog/picture_file.cpp)
target_link_libraries(qv_main_dialog PUBLIC
  qv_ui_framework qv_context qv_identify qv_run qv_version qv_plot)

add_library(qv_main_app STATIC ${CMAKE_CURRENT_LIST_DIR}/main_dialog/main_app.cpp)
target_link_libraries(qv_main_app PUBLIC qv_main_dialog qv_crash
  qv_dialog_command_line qv_exception_dialog)

add_library(qv_exception_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/exception_dialog/exception_dlg.cpp)
target_link_libraries(qv_exception_dialog PUBLIC qv_ui_framework)

# ShowExceptionDialog() in the report dialog. An object library, so that it
# is linked whole and serves the crash filter wherever it stands on the link
# line. Each dialog program links it.
add_library(qv_crash_dialog OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/exception_dialog/show_exception_dialog.cpp)
target_link_libraries(qv_crash_dialog PUBLIC qv_exception_dialog)

# The dialog programs' command line.
add_library(qv_dialog_command_line STATIC
  ${CMAKE_CURRENT_LIST_DIR}/main_dialog/dialog_command_line.cpp)
target_link_libraries(qv_dialog_command_line PUBLIC qv_drive_source qv_version)

# Writers of the resource script and of the icon.
add_library(qv_resource_writers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/resources/program_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources/resource_script.cpp)
target_link_libraries(qv_resource_writers PUBLIC qv_ui_framework)

if(WIN32)
  # The build writes the script and the icon with a tool of its own, run
  # through the cross-compiling emulator (Wine).
  add_executable(qv_write_resources
    ${CMAKE_CURRENT_LIST_DIR}/resources/write_resources_main.cpp)
  target_link_libraries(qv_write_resources PRIVATE
    qv_resource_writers qv_dialog_layouts)
  set(qv_resources_dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
  add_custom_command(
    OUTPUT ${qv_resources_dir}/quenvarix_dialogs.rc ${qv_resources_dir}/quenvarix.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qv_resources_dir}
    COMMAND qv_write_resources ${qv_resources_dir}
    DEPENDS qv_write_resources
    COMMENT "Writing the dialog resources and the icon"
    VERBATIM)
  add_library(qv_program_resources OBJECT ${qv_resources_dir}/quenvarix_dialogs.rc)
  set_source_files_properties(${qv_resources_dir}/quenvarix_dialogs.rc PROPERTIES
    OBJECT_DEPENDS ${qv_resources_dir}/quenvarix.ico)

  add_executable(Quenvarix WIN32
    ${CMAKE_CURRENT_LIST_DIR}/main_dialog/the_application.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framework/win32/win32_entry.cpp)
  target_link_libraries(Quenvarix PRIVATE
    qv_main_app qv_crash_dialog qv_program_resources shell32)
  set_target_properties(Quenvarix PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # The application manifest (resource type 24, id 1) beside the dialogs:
  # themed controls, per-monitor DPI awareness, asInvoker and the supported
  # Windows versions.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/resources/quenvarix.manifest.in
                 ${qv_resources_dir}/quenvarix.manifest @ONLY)
  file(WRITE ${qv_resources_dir}/manifest.rc
       "1 24 \"${qv_resources_dir}/quenvarix.manifest\"\n")
  target_sources(qv_program_resources PRIVATE ${qv_resources_dir}/manifest.rc)
  set_source_files_properties(${qv_resources_dir}/manifest.rc PROPERTIES
    OBJECT_DEPENDS ${qv_resources_dir}/quenvarix.manifest)
endif()

# The dialog program on Linux desktops, on the Qt backend: built where Qt 6
# is found.
if(Qt6_FOUND)
  add_library(qv_ui_framework_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/framework/qt/qt_window_system.cpp)
  target_link_libraries(qv_ui_framework_qt PUBLIC qv_ui_framework Qt6::Widgets)

  add_executable(quenvarix
    ${CMAKE_CURRENT_LIST_DIR}/main_dialog/the_application.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_dialog/qt_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resources/program_icon_qt.cpp)
  target_link_libraries(quenvarix PRIVATE
    qv_main_app qv_crash_dialog qv_dialog_layouts qv_resource_writers
    qv_ui_framework_qt)
  set_target_properties(quenvarix PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
