# Sources of events/, one a line in alphabetical order.
set(sources
  do_cgi.cpp
  event_checks.cpp
  event_model.cpp
  json_reply.cpp
  recorder_cgi.cpp
  rule_params.cpp
  server_params.cpp
  snapshot_cgi.cpp
  videoclip_cgi.cpp
  xml_event_blocks.cpp
  xml_reply.cpp
)
