# Sources of tests/events/, one a line in alphabetical order.
set(sources
  do_cgi_http_test.cpp
  event_checks_test.cpp
  event_rule_body_test.cpp
  event_rule_cgi_http_test.cpp
  event_store_test.cpp
  eventsetup_cgi_http_test.cpp
  eventsetup_records_test.cpp
  json_reply_test.cpp
  media_cgi_http_test.cpp
  recorder_cgi_http_test.cpp
  recording_cgi_http_test.cpp
  recording_cgi_test.cpp
  server_cgi_http_test.cpp
  snapshot_cgi_http_test.cpp
  videoclip_cgi_http_test.cpp
)
