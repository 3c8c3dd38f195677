# Sources of camera/, one a line in alphabetical order.
set(sources
  dptz.cpp
  exposure.cpp
  image_setters.cpp
  stand_ins.cpp
)
