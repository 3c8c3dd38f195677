# Sources of sim/, one a line in alphabetical order.
set(sources
  streaming_daemon.cpp
)
