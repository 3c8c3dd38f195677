# Sources of sim/, one a line in alphabetical order.
set(sources
  camera_tools.cpp
  streaming_daemon.cpp
)
