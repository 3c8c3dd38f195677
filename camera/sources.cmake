# Sources of camera/, one a line in alphabetical order.
set(sources
  exposure.cpp
  image_setters.cpp
  lens_xml.cpp
  ptz_cgi.cpp
  ptz_channel.cpp
  ptz_commands.cpp
)
