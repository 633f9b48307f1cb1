# The sustained-rate loop's cost per read against fio's psync engine on a
# RAM-backed loop device. Linux only; run by hand as root, never by CTest.
if(NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_executable(quenvarix_fio_compare ${CMAKE_CURRENT_LIST_DIR}/fio_compare.cpp)
  target_link_libraries(quenvarix_fio_compare PRIVATE qv_probe qv_json)
endif()
