# Sources of storage/, one a line in alphabetical order.
set(sources
  networkshare_stub.cpp
)
