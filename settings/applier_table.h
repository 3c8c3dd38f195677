// The applier table: for every key the settings pipeline is about to store, the appliers
// that run first (rewrite dependent keys, queue change tags, act at once).
#pragma once
#include "camcgi/export.h"

extern "C" {
using nvram_check_fn = int (*)(const char *key, const char *value);
using nvram_applier_fn = int (*)(const char *key, const char *value);

struct NvramSetHandlerRow {
    const char *key_regex;     // extended regular expression, or null
    const char *prefix_list;   // key prefixes joined by "|", case-insensitive, or null
    const char *exact_list;    // whole keys joined by "|", case-insensitive, or null
    nvram_check_fn check;      // a negative result skips the row; may be null
    nvram_applier_fn set;      // the applier; the walk stops at the first row without one
    const char *name;          // printed in the pipeline's log line
};

// Rows in table order, ending with an all-null row.
CAMCGI_EXPORT extern NvramSetHandlerRow nvram_set_handlers[];

int check_change(const char *key, const char *value);
int check_defaultvideo_change(const char *key, const char *value);
int check_profilemode_change(const char *key, const char *value);
}
