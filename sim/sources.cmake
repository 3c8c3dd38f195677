# Sources of sim/, one a line in alphabetical order.
set(sources
  encoder.cpp
  jpeg_writer.cpp
  streaming_daemon.cpp
)
