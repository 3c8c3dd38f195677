# Sources of sim/, one a line in alphabetical order.
set(sources
  audio_daemon.cpp
  camera_tools.cpp
  encoder.cpp
  jpeg_writer.cpp
  streaming_daemon.cpp
)
