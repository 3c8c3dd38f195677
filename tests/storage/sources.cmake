# Sources of tests/storage/, one a line in alphabetical order.
set(sources
  disk_status_test.cpp
  folder_list_http_test.cpp
  iscsi_control_test.cpp
  iscsi_http_test.cpp
  networkshare_http_test.cpp
  networkshare_test.cpp
  playback_http_test.cpp
  recording_cgis_http_test.cpp
  recording_lists_http_test.cpp
  sd_card_http_test.cpp
  sd_control_test.cpp
)
