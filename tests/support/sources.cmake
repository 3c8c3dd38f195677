# Sources of tests/support/, one a line in alphabetical order.
set(sources
  fifo_reader.cpp
  host_process.cpp
  http_client.cpp
  inproc_host.cpp
  kirop_client.cpp
  session_signing.cpp
  stream_reader.cpp
  temp_root.cpp
)
