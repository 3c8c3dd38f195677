# Sources of tests/events/, one a line in alphabetical order.
set(sources
  do_cgi_http_test.cpp
  event_checks_test.cpp
  event_store_test.cpp
  json_reply_test.cpp
  recorder_cgi_http_test.cpp
  snapshot_cgi_http_test.cpp
  videoclip_cgi_http_test.cpp
)
