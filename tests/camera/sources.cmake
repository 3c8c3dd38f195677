# Sources of tests/camera/, one a line in alphabetical order.
set(sources
  exposure_test.cpp
  fisheye_avs7201_http_test.cpp
  fisheye_tables_http_test.cpp
  fisheye_views_http_test.cpp
  fisheye_window_test.cpp
  image_setters_test.cpp
  lens_xml_http_test.cpp
  ptz_commands_test.cpp
  ptz_config_http_test.cpp
  ptz_http_test.cpp
)
