// The settings store: text values under dotted keys, with defaults, the schema, the
// indexed-group templates and the read-only Properties. keys of the product profile.
// Safe to call from any thread; reads return copies.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ParamSchemaRow;
using param_validator_fn = int (*)(void *ctx, const char *value, const ParamSchemaRow *row, const char *key);

// One schema row; a row whose group is null ends the table.
struct ParamSchemaRow {
    const char *group;
    const char *name;
    const char *default_value;
    uint32_t set_level;
    uint32_t get_level;
    param_validator_fn validator;
    const char *validator_name;  // the validator the schema data names; the pipeline does not read it
    int empty_rule;              // 1001: an empty value is stored without calling the validator
};

// One indexed-group template; a row whose fields are null ends the table.
struct DynamicParamTemplate {
    const char *pattern;          // regular expression matched against the group of an add request
    const void *unused1;
    const char *group_name;       // or, in a child template, a printf format taking the parent's index
    const char *request_group;    // group used in request keys for child fields
    ParamSchemaRow *fields;       // ended by a row whose group is null
    DynamicParamTemplate *child;  // same layout, or null
    const char *max_count_key;    // key whose numeric value bounds the instance indices
    const void *unused2;
    uint32_t list_level;
};

extern ParamSchemaRow *variables;
extern DynamicParamTemplate *template_params;

// Binds a validator function to every schema and template field row naming it.
void nvram_register_validator(const char *name, param_validator_fn fn);

std::string nvram_safe_get(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::optional<std::string> nvram_get(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The value of key copied into out (cut to size - 1 bytes, NUL-terminated), without allocating
// once the calling thread has read a key this long before: its full length, or -1 (out empty)
// when the key reads no value.
long nvram_get_into(const char *key, char *out, size_t size);
// A null value unsets the key. Values stored without the modified mark cause no write of their
// own; they go out with the next write of the store.
int nvram_set(const char *key, const char *value);
int nvram_set_no_modify_flag(const char *key, const char *value);
int nvram_commit();
int nvram_force_commit();
// Deletes each comma-separated group (the key itself and keys under "group."); out receives the
// groups that held keys, one a line. Returns the number of keys deleted.
int nvram_delgroup(const char *list, char *out, int out_size);
// "key=value\r\n" for each key of the comma-separated groups (empty: every key) in key order,
// whole lines only, NUL-terminated within size. Returns the bytes written.
int list_nvram_param(const char *group, char *out, int size);
// The same with each password value enciphered under key (hexadecimal text, password-field cipher).
int list_nvram_param_withAES(const char *key, const char *group, char *out, int size);
// Backup body: 4-byte magic, key lines, checksum line. 0 when written.
int copy_param_to_fd(FILE *stream);
// 1000 when the body was intact and its settings replaced the stored ones.
int restore_param_from_client(const char *buf, int len);
// Finds key in a body past its magic (data + 4); the text must end in a NUL or the checksum line.
int restore_file_safe_get(const char *buf, const char *key, char *out, int out_size);
// "defaults" and "hard_defaults" put every key outside Properties. back to its default; the soft
// one leaves the keys and groups of the soft-default keep list as they are.
int restore_defaults(const char *kind);
void nvram_set_soft_default_keep(const std::vector<std::string> &keys_and_groups);
// Changes the default of key (kept across restarts and both defaults); key then reads it.
int restore_defaults_nvram_set(const char *key, const char *value);
void restore_defaults_brand();
int restore_defaults_brand_calls();  // how often restore_defaults_brand was called

// Opening and closing the store (the host and tests).
struct StoreOptions {
    std::string file = "/mnt/mtd/settings.conf";     // system path of the persisted settings
    std::map<std::string, std::string> properties;   // product profile: Properties.* and default overrides
    std::map<std::string, std::string> settings;     // set before start: new defaults that replace stored values
    int flush_delay_ms = 200;                        // modified settings are written out this soon
};
bool nvram_open(const StoreOptions &options);
void nvram_close();  // writes out pending changes
// Loads a product profile file (one key=value a line; # comments).
std::optional<std::map<std::string, std::string>> load_product_profile(const std::string &path);
