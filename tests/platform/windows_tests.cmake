# Checks of the real Win32 calls, run under Wine in the cross build.
target_sources(quenvarix_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/windows_device_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_pass_through_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_system_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_notice_target_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_file_system_test.cpp)
# The version record gives the test program the project's version block.
target_link_libraries(quenvarix_tests PRIVATE qv_platform qv_version)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/windows_system_test.cpp
  TARGET_DIRECTORY quenvarix_tests
  PROPERTIES COMPILE_DEFINITIONS
    "QV_TEST_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};QV_TEST_VERSION_MINOR=${PROJECT_VERSION_MINOR};QV_TEST_VERSION_BUILD=${PROJECT_VERSION_PATCH};QV_TEST_VERSION_REVISION=${PROJECT_VERSION_TWEAK}")
