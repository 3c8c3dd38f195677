# Sources of tests/platform/, one a line in alphabetical order.
set(sources
  clock_test.cpp
  command_runner_test.cpp
  crypto_test.cpp
  field_cipher_test.cpp
  fifo_message_test.cpp
  files_test.cpp
  firmware_package_test.cpp
  nvram_format_test.cpp
  nvram_schema_test.cpp
  nvram_test.cpp
  platform_test.cpp
  profile_library_test.cpp
  sim_log_test.cpp
  timed_io_test.cpp
  wireless_scan_test.cpp
)
