# Sources of events/, one a line in alphabetical order.
set(sources
  event_checks.cpp
  event_model.cpp
  event_rule_body.cpp
  event_rule_cgi.cpp
  event_rule_list.cpp
  eventsetup_cgi.cpp
  eventsetup_records.cpp
  json_reply.cpp
  media_cgi.cpp
  recorder_cgi.cpp
  rule_params.cpp
  server_cgi.cpp
  server_changes.cpp
  server_params.cpp
  xml_reply.cpp
)
