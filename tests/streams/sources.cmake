# Sources of tests/streams/, one a line in alphabetical order.
set(sources
  audio_decoder_test.cpp
  audio_mix_queue_test.cpp
  codecs_test.cpp
  jpeg_source_test.cpp
  live_cgis_http_test.cpp
  mpool_test.cpp
  sim_encoder_test.cpp
  snapshot_fetch_test.cpp
  snapshot_test.cpp
  still_image_http_test.cpp
  stream_conn_test.cpp
  talkback_http_test.cpp
  talkback_test.cpp
  viewer_counts_test.cpp
)
