# Sources of camera/, one a line in alphabetical order.
set(sources
  exposure.cpp
  image_setters.cpp
  stand_ins.cpp
)
