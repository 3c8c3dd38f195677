// Indexed settings groups (event rules, servers, windows, presets): fields of existing instances.
#pragma once
#include "camcgi/httpd.h"
#include "platform/nvram.h"

#include <string>

extern "C" {
// Applies the request's fields of existing instances of the groups the url names; creates none.
int update_dynamic_param(const char *url, httpd_fd *conn);
}

// "<group>.<prefix><index>.<field>", or "<group>.<prefix><index>" for a row without a field name.
std::string instance_key(const char *group, const ParamSchemaRow &row, int index);
// A child template's group for one parent instance: its "%d" replaced by the parent's index.
std::string child_group(const char *format, int parent_index);
