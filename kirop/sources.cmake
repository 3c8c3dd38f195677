# Sources of kirop/, one a line in alphabetical order.
set(sources
  cgi_pattern.cpp
  info_cgis.cpp
  login_cgis.cpp
  notify_entries.cpp
  record_files.cpp
  stream_handoff.cpp
  validators.cpp
)
