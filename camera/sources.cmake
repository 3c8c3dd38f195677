# Sources of camera/, one a line in alphabetical order.
set(sources
  dptz.cpp
  exposure.cpp
  image_defaults.cpp
  image_setters.cpp
  osd_cgis.cpp
  stand_ins.cpp
)
