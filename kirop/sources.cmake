# Sources of kirop/, one a line in alphabetical order.
set(sources
  cgi_pattern.cpp
  info_cgis.cpp
  login_cgis.cpp
  record_files.cpp
  schedule_time.cpp
  stand_ins.cpp
  stream_entries.cpp
  stream_handoff.cpp
  validators.cpp
  workers.cpp
)
