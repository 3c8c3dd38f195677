// Set requests on fields of existing instances of indexed groups.
#include "settings/dynamic_params.h"

#include "platform/nvram.h"
#include "settings/pipeline.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace camcgi {

int max_count(const DynamicParamTemplate &t)
{
    if (!t.max_count_key)
        return 0;
    return std::atoi(nvram_safe_get("%s", t.max_count_key).c_str());
}

std::string instance_key(const char *group, const ParamSchemaRow &row, int index)
{
    std::string key = std::string(group ? group : "") + "." + (row.group ? row.group : "") + std::to_string(index);
    if (row.name)
        key += std::string(".") + row.name;
    return key;
}

std::string child_group(const char *format, int parent_index)
{
    std::string group = format ? format : "";
    size_t at = group.find("%d");
    if (at != std::string::npos)
        group.replace(at, 2, std::to_string(parent_index));
    return group;
}

void for_each_instance_key(const DynamicParamTemplate &t, const InstanceKeyFn &fn)
{
    if (!t.fields)
        return;
    int max = max_count(t);
    const DynamicParamTemplate *child = t.child && t.child->fields ? t.child : nullptr;
    int child_max = child ? max_count(*child) : 0;
    for (int i = 0; i < max; ++i) {
        for (const ParamSchemaRow *row = t.fields; row->group; ++row)
            fn(*row, instance_key(t.group_name, *row, i));
        if (!child)
            continue;
        std::string group = child_group(child->group_name, i);
        for (int j = 0; j < child_max; ++j)
            for (const ParamSchemaRow *row = child->fields; row->group; ++row)
                fn(*row, instance_key(group.c_str(), *row, j));
    }
}

extern "C" int update_dynamic_param(const char *url, httpd_fd *conn)
{
    if (!url)
        return 0;
    for (const DynamicParamTemplate *t = template_params; t && t->fields; ++t) {
        if (!t->group_name || !std::strstr(url, t->group_name))
            continue;
        // Each field of the request that names an existing instance key goes through the pipeline.
        for_each_instance_key(*t, [conn](const ParamSchemaRow &row, const std::string &key) {
            const char *value = get_cgi(key.c_str());
            if (value && nvram_get("%s", key.c_str()))
                parameter_set(conn, &row, key.c_str(), value, setparam_result);
        });
    }
    return 0;
}

}  // namespace camcgi
