# Sources of tests/camera/, one a line in alphabetical order.
set(sources
  dptz_test.cpp
  exposure_test.cpp
  image_defaults_http_test.cpp
  image_setters_test.cpp
  osd_http_test.cpp
)
