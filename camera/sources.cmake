# Sources of camera/, one a line in alphabetical order.
set(sources
  exposure.cpp
  fisheye_avs7201.cpp
  fisheye_cgi.cpp
  fisheye_hi3519.cpp
  fisheye_m3c_ptz.cpp
  fisheye_m3c_views.cpp
  fisheye_window.cpp
  image_setters.cpp
  lens_xml.cpp
  ptz_cgi.cpp
  ptz_channel.cpp
  ptz_commands.cpp
)
