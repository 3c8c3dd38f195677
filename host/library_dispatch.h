// The dispatch function camcgi-host gives its server: one of the library's two dispatchers.
#pragma once
#include "host/host_options.h"
#include "host/http_server.h"

// The flavour a product runs when none is asked for: second for the Brask brand, else first.
Flavour brand_flavour();

// The library's dispatcher of the flavour (first or second). The second flavour's dispatcher
// is looked up at run time; without it a warning goes to standard error and the first serves.
DispatchFn library_dispatch(Flavour flavour);
