// param.cgi action "add": a new instance of an indexed group at its first free index.
#include "settings/dynamic_params.h"

#include "platform/nvram.h"
#include "settings/pipeline.h"
#include "settings/regex_cache.h"
#include "settings/set_buffers.h"

#include <string>

namespace camcgi {

namespace {

// The template whose own pattern, or whose child's pattern, matches group; null when none does.
const DynamicParamTemplate *template_for(const char *group)
{
    for (const DynamicParamTemplate *t = template_params; t && t->fields; ++t) {
        if (cached_regex_match(t->pattern, group))
            return t;
        if (t->child && cached_regex_match(t->child->pattern, group))
            return t->child;
    }
    return nullptr;
}

// The first index below max whose first field is not stored; -1 when all are taken.
int first_free_index(const char *group, const ParamSchemaRow &first, int max)
{
    for (int i = 0; i < max; ++i)
        if (!nvram_get("%s", instance_key(group, first, i).c_str()))
            return i;
    return -1;
}

// The request's field for a new instance: "<group>.<prefix>.<field>", without an index.
std::string request_key(const char *group, const ParamSchemaRow &row)
{
    std::string key = std::string(group) + "." + (row.group ? row.group : "");
    if (row.name)
        key += std::string(".") + row.name;
    return key;
}

void store_fields(httpd_fd *conn, const char *group, const ParamSchemaRow *fields, int index)
{
    for (const ParamSchemaRow *row = fields; row->group; ++row) {
        std::string key = instance_key(group, *row, index);
        if (const char *value = get_cgi(request_key(group, *row).c_str()))
            parameter_set(conn, row, key.c_str(), value, setparam_result);
        else
            param_nvram_set(key.c_str(), row->default_value ? row->default_value : "");
    }
}

// Child fields are written only where the request gives them.
void store_child_fields(httpd_fd *conn, const DynamicParamTemplate &child, int parent_index)
{
    if (!child.fields)
        return;
    std::string group = child_group(child.group_name, parent_index);
    const char *request_group = child.request_group ? child.request_group : "";
    int cmax = max_count(child);
    for (int j = 0; j < cmax; ++j)
        for (const ParamSchemaRow *row = child.fields; row->group; ++row) {
            std::string asked = instance_key(request_group, *row, j);
            if (const char *value = get_cgi(asked.c_str()))
                parameter_set(conn, row, instance_key(group.c_str(), *row, j).c_str(), value, setparam_result);
        }
}

}  // namespace

extern "C" int add_dymanic_param(const char *group, int /*unused*/, httpd_fd *conn)
{
    if (!group)
        return CGI_FAIL;
    const DynamicParamTemplate *t = template_for(group);
    if (!t || !t->fields || !t->fields->group) {
        append_set_error(setparam_result, "", group);
        return CGI_FAIL;
    }
    int max = max_count(*t);
    if (max == 0)
        return CGI_FAIL;
    int index = 0;
    if (max > 0) {
        index = first_free_index(group, *t->fields, max);
        if (index < 0)
            return CGI_FAIL;  // every instance exists: refused without an error line
    }
    store_fields(conn, group, t->fields, index);
    if (t->child)
        store_child_fields(conn, *t->child, index);
    append_bounded(setparam_result, SETPARAM_RESULT_SIZE,
                   std::string(t->fields->group) + std::to_string(index) + " OK\n");
    return CGI_DONE;
}

}  // namespace camcgi
