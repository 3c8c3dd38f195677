// The second flavour's parameter queue: each Kirop CGI translates its request fields into
// settings keys, queues them here and applies the queue against the schema.
#pragma once
#include "platform/nvram.h"

constexpr size_t kParamQueueKeySize = 128;     // keys of at most 127 characters
constexpr size_t kParamQueueValueSize = 1024;  // values of at most 1,023 characters

extern "C" {
struct SetParamQueueNode {
    char key[kParamQueueKeySize];
    char value[kParamQueueValueSize];
    SetParamQueueNode *next;  // the older neighbour
    SetParamQueueNode *prev;  // the newer neighbour
};

// The newest node, or null when the queue is empty. Used on the request thread only.
extern SetParamQueueNode *vg_tSetParamQueue;

// Frees every node and clears param_cgi_response (not setparam_result).
void g_S_InitParamQueue(void);
// Queues {key, value} at the head, nothing merged; the node's value, or null when refused: a
// null text, a key of 128 or a value of 1,024 characters or more (never cut), no memory.
char *g_S_AddStrParam(const char *key, const char *value);
// The same with the number in decimal; the value's length, or -1 when refused.
int g_S_AddIntParam(const char *key, int number);
// Unlinks and frees node; null does nothing.
void g_S_RemoveParam(SetParamQueueNode *node);
// The per-key step on one queued value: -1 when unchanged, the length of errbuf after a
// refusal, else the store's answer.
int g_S_ParameterSet(const ParamSchemaRow *row, const char *key, const char *value, char *errbuf);
// Applies the newest node of every schema key (case-insensitive) in schema order and frees it;
// keys the schema does not know stay queued.
void g_S_UpdateParam(void);
// Applies the queued instance keys of the indexed groups named group (any case; every group
// for null), existing instances or not; the nodes stay queued.
void g_S_UpdateDynamicParam(const char *group);
// Removes the comma-separated removable instances, all or none, with their repairs; 1000 or 1002.
int g_F_n_RemoveDynamicParam(const char *list);
}

namespace camcgi {
// Frees every node between two steps of one change; the change tags already queued stay, so the
// handlers run for both steps.
void empty_param_queue();
}
