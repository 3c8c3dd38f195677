// Set requests on fields of existing instances of indexed groups.
#include "settings/dynamic_params.h"

#include "platform/nvram.h"
#include "settings/pipeline.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace camcgi {

namespace {
// Each field of the request that names an existing instance key goes through the pipeline.
void apply_fields(httpd_fd *conn, const char *group, const ParamSchemaRow *fields, int index)
{
    for (const ParamSchemaRow *row = fields; row && row->group; ++row) {
        std::string key = instance_key(group, *row, index);
        const char *value = get_cgi(key.c_str());
        if (!value || !nvram_get("%s", key.c_str()))
            continue;
        parameter_set(conn, row, key.c_str(), value, setparam_result);
    }
}
}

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

extern "C" int update_dynamic_param(const char *url, httpd_fd *conn)
{
    if (!url)
        return 0;
    for (const DynamicParamTemplate *t = template_params; t && t->fields; ++t) {
        if (!t->group_name || !std::strstr(url, t->group_name))
            continue;
        int max = max_count(*t);
        const DynamicParamTemplate *child = t->child && t->child->fields ? t->child : nullptr;
        int child_max = child ? max_count(*child) : 0;
        for (int i = 0; i < max; ++i) {
            apply_fields(conn, t->group_name, t->fields, i);
            if (!child)
                continue;
            std::string group = child_group(child->group_name, i);
            for (int j = 0; j < child_max; ++j)
                apply_fields(conn, group.c_str(), child->fields, j);
        }
    }
    return 0;
}

}  // namespace camcgi
