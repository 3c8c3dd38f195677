# Sources of kirop/, one a line in alphabetical order.
set(sources
  access_list_cgis.cpp
  audio_cgis.cpp
  cgi_pattern.cpp
  detection_cgis.cpp
  info_cgis.cpp
  io_cgis.cpp
  ir_cgis.cpp
  login_cgis.cpp
  motion_cgi.cpp
  network_cgis.cpp
  record_files.cpp
  sensor_cgis.cpp
  stand_ins.cpp
  stream_handoff.cpp
  validators.cpp
)
