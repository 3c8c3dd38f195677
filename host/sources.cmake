# Sources of host/, one a line in alphabetical order.
set(sources
  event_loop.cpp
  host_options.cpp
  http_server.cpp
  library_dispatch.cpp
  reply_tracker.cpp
  request_head.cpp
  simulated_camera.cpp
  simulated_storage.cpp
  stdout_flusher.cpp
)
