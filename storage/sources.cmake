# Sources of storage/, one a line in alphabetical order.
set(sources
  folder_list.cpp
  media_paths.cpp
  networkshare.cpp
  sd_control.cpp
)
