# Drive descriptions and serial number clean-up.
add_library(qv_identify STATIC
  ${CMAKE_CURRENT_LIST_DIR}/drive_description.cpp
  ${CMAKE_CURRENT_LIST_DIR}/describe_descriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_number.cpp)
target_link_libraries(qv_identify PUBLIC qv_platform)
