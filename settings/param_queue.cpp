// The second flavour's parameter queue and its application against the settings schema.
#include "settings/param_queue.h"

#include "camcgi/httpd.h"
#include "platform/syslog.h"
#include "settings/dynamic_params.h"
#include "settings/pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace camcgi {

extern "C" {
SetParamQueueNode *vg_tSetParamQueue = nullptr;
}

namespace {
// The newest node whose key is key, letter case aside.
SetParamQueueNode *find_newest(const std::string &key)
{
    for (SetParamQueueNode *n = vg_tSetParamQueue; n; n = n->next)
        if (strcasecmp(n->key, key.c_str()) == 0)
            return n;
    return nullptr;
}
}  // namespace

extern "C" void g_S_InitParamQueue(void)
{
    while (vg_tSetParamQueue)
        g_S_RemoveParam(vg_tSetParamQueue);
    if (param_cgi_response)
        std::memset(param_cgi_response, 0, PARAM_CGI_RESPONSE_SIZE);
}

void empty_param_queue()
{
    while (vg_tSetParamQueue)
        g_S_RemoveParam(vg_tSetParamQueue);
}

extern "C" char *g_S_AddStrParam(const char *key, const char *value)
{
    if (!key || !value)
        return nullptr;
    // A cut key would name another setting, a cut value store what nobody sent.
    if (std::strlen(key) >= kParamQueueKeySize || std::strlen(value) >= kParamQueueValueSize) {
        sys_log(LOG_ERR, "g_S_AddStrParam: a key of %zu or a value of %zu characters is refused", std::strlen(key),
                std::strlen(value));
        return nullptr;
    }
    auto *node = static_cast<SetParamQueueNode *>(std::calloc(1, sizeof(SetParamQueueNode)));
    if (!node) {
        sys_log(LOG_ERR, "g_S_AddStrParam: no memory for %s", key);
        return nullptr;
    }
    std::memcpy(node->key, key, std::strlen(key) + 1);
    std::memcpy(node->value, value, std::strlen(value) + 1);
    node->next = vg_tSetParamQueue;
    if (vg_tSetParamQueue)
        vg_tSetParamQueue->prev = node;
    vg_tSetParamQueue = node;
    return node->value;
}

extern "C" int g_S_AddIntParam(const char *key, int number)
{
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    return g_S_AddStrParam(key, text) ? static_cast<int>(std::strlen(text)) : -1;
}

extern "C" void g_S_RemoveParam(SetParamQueueNode *node)
{
    if (!node)
        return;
    if (node->prev)
        node->prev->next = node->next;
    else if (vg_tSetParamQueue == node)
        vg_tSetParamQueue = node->next;
    if (node->next)
        node->next->prev = node->prev;
    std::memset(node, 0, sizeof *node);  // a queued password leaves no copy in freed memory
    std::free(node);
}

extern "C" int g_S_ParameterSet(const ParamSchemaRow *row, const char *key, const char *value, char *errbuf)
{
    return set_schema_value(nullptr, row, key, value, errbuf);
}

extern "C" void g_S_UpdateParam(void)
{
    if (!vg_tSetParamQueue)
        return;
    HttpsSwitchRule https;
    for (const ParamSchemaRow *row = variables; row && row->group && vg_tSetParamQueue; ++row) {
        if (!row->name)
            continue;
        std::string key = std::string(row->group) + "." + row->name;
        SetParamQueueNode *node = find_newest(key);
        if (!node)
            continue;
        std::string value = node->value;
        https.before(key, value);
        g_S_ParameterSet(row, key.c_str(), value.c_str(), setparam_result);
        if (key == "SMTP.MailServer1" && value.empty())
            sync_event_action();
        https.after(key);
        g_S_RemoveParam(node);  // an older node of the same key stays queued
    }
    https.finish();
    // Error lines carry no password: append_set_error masks the values of password keys.
    if (setparam_result && setparam_result[0])
        printf("Vok ==>g_S_UpdateParam: %s\n", setparam_result);
}

extern "C" void g_S_UpdateDynamicParam(const char *group)
{
    if (!vg_tSetParamQueue)
        return;
    for (const DynamicParamTemplate *t = template_params; t && t->fields; ++t) {
        if (group && (!t->group_name || strcasecmp(t->group_name, group) != 0))
            continue;
        for_each_instance_key(*t, [](const ParamSchemaRow &row, const std::string &key) {
            if (SetParamQueueNode *node = find_newest(key))
                g_S_ParameterSet(&row, key.c_str(), node->value, setparam_result);
        });
    }
}

extern "C" int g_F_n_RemoveDynamicParam(const char *list)
{
    return remove_dynamic_groups(list, false);
}

}  // namespace camcgi
