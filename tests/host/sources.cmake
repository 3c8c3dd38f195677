# Sources of tests/host/, one a line in alphabetical order.
set(sources
  access_attacks_http_test.cpp
  browser_test.cpp
  digest_clients_http_test.cpp
  event_loop_test.cpp
  faults_test.cpp
  head_timeout_test.cpp
  host_options_test.cpp
  host_process_test.cpp
  http_server_test.cpp
  product_profiles_http_test.cpp
  reply_tracker_test.cpp
  request_head_test.cpp
  second_round_attacks_http_test.cpp
  web_root_http_test.cpp
)
