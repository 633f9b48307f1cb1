add_library(qv_sweep STATIC ${CMAKE_CURRENT_LIST_DIR}/zone_sweep.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/representative_probe.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/slow_drive.cpp)
target_link_libraries(qv_sweep PUBLIC qv_probe qv_stats qv_context)

add_library(qv_run STATIC ${CMAKE_CURRENT_LIST_DIR}/estimation_run.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/result_report.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/period_combination.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/second_opinion.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/quick_run.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/period_probes.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/straddled_stride.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/surface_profile.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_reads.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_places.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_grid_start.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_resume.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_segments.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_boundaries.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_followed.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_between.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_ghosts.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_crossing_pace.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_zones.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_paces.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_seeks.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_fine_fold.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_behind_lead.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/profiler_turnaround.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/step_times.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/zone_boundary.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/head_tracks.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/head_track_start.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/head_block_period.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/zone_head_order.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/cylinder_read.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/track_grid.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/grid_start.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/boundaries_done.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/left_search.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/zone_forecast.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/followed_stride.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/caught_read.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/caught_settle.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/track_rate_check.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/caught_behind.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/band_fold_reach.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/fine_fold_scan.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/track_blocks.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/track_paces.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/paced_head_lengths.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/stalled_reads.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/host_pace.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/crossing_length.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/head_row.cpp)
target_link_libraries(qv_run PUBLIC qv_sweep qv_clock_check qv_version)
