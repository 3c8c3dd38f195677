# Sources of streams/, one a line in alphabetical order.
set(sources
  event_data.cpp
  jpeg_source.cpp
  live_cgis.cpp
  mpool.cpp
  notify_html.cpp
  notify_stream.cpp
  snapshot_fetch.cpp
  snapshot_socket.cpp
  still_image.cpp
  still_jpeg.cpp
  stream_conn.cpp
  venc_info.cpp
  viewer_counts.cpp
)
