# Sources of tests/kirop/, one a line in alphabetical order.
set(sources
  cgi_pattern_test.cpp
  kirop_http_test.cpp
  kirop_inproc_test.cpp
  login_cgis_test.cpp
  record_files_test.cpp
  schedule_time_test.cpp
  stream_entries_http_test.cpp
  stream_handoff_test.cpp
  validators_test.cpp
  workers_test.cpp
)
