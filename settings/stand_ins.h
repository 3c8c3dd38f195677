// Functions of later work that settings code calls directly. Until a function is built, its
// stand-in in settings/stand_ins.cpp answers with the least its callers need. Building one means
// declaring it in its own family's header, including that header where it is called, and
// deleting its stand-in here and in stand_ins.cpp (a stand-in left behind fails the link).
#pragma once
#include "camcgi/httpd.h"

#include <string>
#include <vector>

// The stand-ins called so far, in order, for tests of their callers.
namespace camcgi {
std::vector<std::string> settings_stand_in_calls();
void settings_stand_in_clear();
}  // namespace camcgi
