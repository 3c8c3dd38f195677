# Sources of storage/, one a line in alphabetical order.
set(sources
  folder_list.cpp
  iscsi_cgi.cpp
  iscsi_control.cpp
  media_paths.cpp
  networkshare.cpp
  playback.cpp
  recording_cgis.cpp
  recording_folders.cpp
  recording_lists.cpp
  sd_control.cpp
)
