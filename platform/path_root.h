// Every absolute system path resolves under one root chosen at start-up ("/" on a camera).
#pragma once
#include <string>
#include <string_view>

void set_path_root(std::string_view dir);
const std::string &path_root();
// "/tmp/www/index.asp" -> "<root>/tmp/www/index.asp"; a relative path is returned unchanged.
std::string root_path(std::string_view system_path);
