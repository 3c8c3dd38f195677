// Indexed settings groups (event rules, servers, windows, presets): adding instances, fields of
// existing instances, removals and the repairs of what pointed at removed instances.
#pragma once
#include "camcgi/httpd.h"
#include "platform/nvram.h"

#include <functional>
#include <string>
#include <string_view>

extern "C" {
// Applies the request's fields of existing instances of the groups the url names; creates none.
int update_dynamic_param(const char *url, httpd_fd *conn);
// Adds the first free instance of group from the request's fields and the defaults; 1000 or 1002.
int add_dymanic_param(const char *group, int unused, httpd_fd *conn);
// Removes the comma-separated removable instances, all or none; 1000 or 1002.
int remove_dynamic_param(const char *list);
// "<tour>:<preset>_<wait>,..." replaces the stops of one guard tour; 1000 or 1002.
int add_preset_to_tour(const char *tour_stops);
// Switches off event inputs and actions that name an instance that no longer exists.
void sync_event_action(void);
// Compacts guard tours whose stops name removed presets.
void sync_preset_parameter(void);
// Switches one removed privacy mask off.
int sync_privacymask(int index);
}

namespace camcgi {
// The instance count the template's max_count_key stores; 0 when it names none.
int max_count(const DynamicParamTemplate &t);
// "<group>.<prefix><index>.<field>", or "<group>.<prefix><index>" for a row without a field name.
std::string instance_key(const char *group, const ParamSchemaRow &row, int index);
// A child template's group for one parent instance: its "%d" replaced by the parent's index.
std::string child_group(const char *format, int parent_index);
// True when name is one whole removable instance name ("Event.E3", "PTZ.PresetPos.P12").
bool is_removable_name(std::string_view name);

using InstanceKeyFn = std::function<void(const ParamSchemaRow &field, const std::string &key)>;
// Every instance key of the template below its maximum count, each followed by the keys of its
// child template's instances below the child's maximum, with the field row of each key.
void for_each_instance_key(const DynamicParamTemplate &t, const InstanceKeyFn &fn);
// The removal of both flavours: all or none of the list's instances, then the repairs and tags.
// The first flavour's removal also re-renders "asp/event.asp" before the event tags
// and logs its completion.
int remove_dynamic_groups(const char *list, bool first_flavour);
}  // namespace camcgi
