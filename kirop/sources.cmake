# Sources of kirop/, one a line in alphabetical order.
set(sources
  audio_cgis.cpp
  cgi_pattern.cpp
  info_cgis.cpp
  ir_cgis.cpp
  login_cgis.cpp
  record_files.cpp
  sensor_cgis.cpp
  stream_handoff.cpp
  validators.cpp
)
