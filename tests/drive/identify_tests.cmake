target_sources(quenvarix_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/serial_number_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drive_description_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drive_description_random_test.cpp)
target_link_libraries(quenvarix_tests PRIVATE qv_identify)
