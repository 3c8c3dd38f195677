# Sources of sim/, one a line in alphabetical order.
set(sources
  audio_daemon.cpp
  camera_tools.cpp
  encoder.cpp
  hls_recorder.cpp
  jpeg_writer.cpp
  streaming_daemon.cpp
)
