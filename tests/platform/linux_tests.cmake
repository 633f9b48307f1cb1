# Checks of the Linux layer: fakes for the system calls and sysfs, and a loop
# device of its own where the machine allows one.
target_sources(quenvarix_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux_open_flags_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_drive_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_scsi_pass_through_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_rotation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_elf_version_note_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_device_io_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_loop_device_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_file_system_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux_precise_timing_test.cpp)
target_link_libraries(quenvarix_tests PRIVATE qv_platform qv_drive qv_probe
                                              qv_context)
