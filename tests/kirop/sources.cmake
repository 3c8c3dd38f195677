# Sources of tests/kirop/, one a line in alphabetical order.
set(sources
  audio_cgis_http_test.cpp
  audio_cgis_test.cpp
  cgi_pattern_test.cpp
  ir_cgis_http_test.cpp
  ir_cgis_test.cpp
  kirop_http_test.cpp
  kirop_inproc_test.cpp
  login_cgis_test.cpp
  record_files_test.cpp
  sensor_cgis_http_test.cpp
  sensor_cgis_test.cpp
  stream_handoff_test.cpp
  validators_test.cpp
)
