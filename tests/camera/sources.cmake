# Sources of tests/camera/, one a line in alphabetical order.
set(sources
  exposure_test.cpp
  image_setters_test.cpp
  lens_xml_http_test.cpp
  ptz_commands_test.cpp
  ptz_config_http_test.cpp
  ptz_http_test.cpp
)
