// Values, defaults, the modified mark and persistence of the settings store.
//
// Values stored with nvram_set_no_modify_flag (run-time status such as Httpd.Restart or
// Login.Reset) are ordinary values that do not mark the store modified: on their own they cause
// no write, but they go out with the next write of the store (a later change, a commit, a forced
// commit), so a status the system relies on after a restart (Login.Reset "no") is not lost.
#include "platform/nvram.h"

#include "platform/files.h"
#include "platform/nvram_format.h"
#include "platform/nvram_schema.h"
#include "platform/nvram_state.h"
#include "platform/syslog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <thread>

namespace {

std::mutex g_life;   // serialises nvram_open and nvram_close
std::mutex g_write;  // one writer of the settings file at a time
std::thread *g_flusher = new std::thread;  // never destroyed: a store left open at exit must not abort
std::atomic<int> g_brand_calls{0};
std::atomic<bool> g_schema_logged{false};

std::map<std::string, std::string> schema_defaults()
{
    std::map<std::string, std::string> d;
    for (const ParamSchemaRow *r = variables; r && r->group; ++r)
        if (r->name)
            d[std::string(r->group) + "." + r->name] = r->default_value ? r->default_value : "";
    return d;
}

std::string vformat(const char *fmt, va_list ap)
{
    if (!fmt)
        return {};
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string render_locked(const StoreState &s)
{
    std::string text;
    for (const auto &[k, v] : s.changed_defaults)
        text += store_line(StoreLineKind::changed_default, k, v);
    for (const auto &[k, v] : s.values)
        text += store_line(StoreLineKind::value, k, v);
    for (const auto &k : s.deleted)
        text += store_line(StoreLineKind::deleted, k, "");
    return text;
}

void flusher_loop()
{
    StoreState &s = store();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stopping) {
        if (!s.modified) {
            s.wake.wait(lock);
            continue;
        }
        auto due = s.dirty_since + s.flush_delay;
        if (std::chrono::steady_clock::now() < due) {
            s.wake.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        write_store(false);
        lock.lock();
    }
}

bool kept_by_soft_default(const StoreState &s, const std::string &key)
{
    for (const auto &k : s.soft_keep)
        if (key_in_group(key, k))
            return true;
    return false;
}

int set_value(const char *key, const char *value, bool mark)
{
    if (!key || !*key)
        return -1;
    StoreState &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!value) {
        erase_locked(s, key);  // a null value unsets the key
    } else {
        s.values[key] = value;
        s.deleted.erase(key);
    }
    if (mark)
        mark_modified_locked(s);
    return 0;
}

// Back to the closed state: schema defaults only, nothing persisted.
void reset_locked(StoreState &s)
{
    s.values.clear();
    s.changed_defaults.clear();
    s.deleted.clear();
    s.defaults = schema_defaults();
    s.open = false;
    s.modified = false;
    s.stopping = false;
    s.file.clear();
}

void close_store()
{
    StoreState &s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.open)
            return;
        s.stopping = true;
    }
    s.wake.notify_all();
    if (g_flusher->joinable())
        g_flusher->join();
    write_store(false);
    std::lock_guard<std::mutex> lock(s.mutex);
    reset_locked(s);
}

std::string parent_dir(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

StoreState &store()
{
    static StoreState *s = [] {
        nvram_schema_ensure_loaded();
        auto *state = new StoreState;  // never destroyed: threads may read the store during exit
        state->defaults = schema_defaults();
        return state;
    }();
    return *s;
}

const std::string *find_locked(const StoreState &s, const std::string &key)
{
    if (auto v = s.values.find(key); v != s.values.end())
        return &v->second;
    if (s.deleted.count(key))
        return nullptr;
    if (auto d = s.defaults.find(key); d != s.defaults.end())
        return &d->second;
    return nullptr;
}

void mark_modified_locked(StoreState &s)
{
    ++s.generation;
    if (s.modified)
        return;
    s.modified = true;
    s.dirty_since = std::chrono::steady_clock::now();
    s.wake.notify_all();
}

void erase_locked(StoreState &s, const std::string &key)
{
    s.values.erase(key);
    if (s.defaults.count(key))
        s.deleted.insert(key);
}

int write_store(bool force)
{
    std::lock_guard<std::mutex> writer(g_write);
    StoreState &s = store();
    std::string text, file;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.open)
            return -1;
        if (!force && !s.modified)
            return 0;
        text = render_locked(s);
        file = s.file;
        generation = s.generation;
    }
    bool ok = write_file_atomic(file, text, 0600);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (ok && s.generation == generation)
            s.modified = false;
        if (!ok)
            s.dirty_since = std::chrono::steady_clock::now();  // the flusher tries again after the delay
    }
    if (!ok)
        sys_log(LOG_ERR, "settings store: cannot write %s", file.c_str());
    return ok ? 0 : -1;
}

namespace {
// A copy of the value, so it stays valid whatever other threads do to the store.
std::optional<std::string> lookup(const std::string &key)
{
    StoreState &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::string *v = find_locked(s, key);
    if (!v)
        return std::nullopt;
    return *v;
}
}

std::string nvram_safe_get(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string key = vformat(fmt, ap);
    va_end(ap);
    return lookup(key).value_or(std::string());
}

long nvram_get_into(const char *key, char *out, size_t size)
{
    if (out && size)
        out[0] = '\0';
    if (!key)
        return -1;
    thread_local std::string k;  // keeps its room between calls
    k.assign(key);
    StoreState &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::string *v = find_locked(s, k);
    if (!v)
        return -1;
    if (out && size) {
        size_t n = std::min(v->size(), size - 1);
        std::memcpy(out, v->data(), n);
        out[n] = '\0';
    }
    return static_cast<long>(v->size());
}

std::optional<std::string> nvram_get(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string key = vformat(fmt, ap);
    va_end(ap);
    return lookup(key);
}

int nvram_set(const char *key, const char *value)
{
    return set_value(key, value, true);
}

int nvram_set_no_modify_flag(const char *key, const char *value)
{
    return set_value(key, value, false);
}

int nvram_commit()
{
    return write_store(false);
}

int nvram_force_commit()
{
    return write_store(true);
}

int restore_defaults(const char *kind)
{
    if (!kind)
        return -1;
    bool hard = std::strcmp(kind, "hard_defaults") == 0;
    if (!hard && std::strcmp(kind, "defaults") != 0)
        return -1;
    StoreState &s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto kept = [&](const std::string &key) { return is_property_key(key) || (!hard && kept_by_soft_default(s, key)); };
        std::erase_if(s.values, [&](const auto &kv) { return !kept(kv.first); });
        std::erase_if(s.deleted, [&](const std::string &key) { return !kept(key); });
        mark_modified_locked(s);
    }
    return write_store(true);
}

void nvram_set_soft_default_keep(const std::vector<std::string> &keys)
{
    StoreState &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.soft_keep = keys;
}

int restore_defaults_nvram_set(const char *key, const char *value)
{
    if (!key || !*key)
        return -1;
    std::string v = value ? value : "";
    StoreState &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.defaults[key] = v;
    s.changed_defaults[key] = v;
    s.values.erase(key);
    s.deleted.erase(key);
    mark_modified_locked(s);
    return 0;
}

void restore_defaults_brand()
{
    g_brand_calls.fetch_add(1);
}

int restore_defaults_brand_calls()
{
    return g_brand_calls.load();
}

bool nvram_open(const StoreOptions &options)
{
    std::lock_guard<std::mutex> life(g_life);
    close_store();
    nvram_schema_ensure_loaded();
    if (!g_schema_logged.exchange(true))
        for (const auto &e : nvram_schema_errors())
            sys_log(LOG_ERR, "settings schema: %s", e.c_str());

    std::string dir = parent_dir(options.file);
    if (!dir.empty())
        make_dirs(dir);
    // A crash during a commit leaves its temporary beside the store; the store is the last
    // complete one, so the temporary is dropped.
    if (int n = remove_leftover_temporaries(options.file); n > 0)
        sys_log(LOG_INFO, "settings store: removed %d temporary file(s) of an interrupted commit", n);
    std::optional<std::string> text;
    if (file_exists(options.file)) {
        text = read_file(options.file);
        if (!text) {
            sys_log(LOG_ERR, "settings store: cannot read %s", options.file.c_str());
            return false;
        }
    }

    StoreState &s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        reset_locked(s);
        for (const auto &[k, v] : options.properties)
            s.defaults[k] = v;
        int bad = 0;
        std::string_view rest = text ? std::string_view(*text) : std::string_view();
        while (!rest.empty()) {
            size_t nl = rest.find('\n');
            std::string_view line = rest.substr(0, nl);
            rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty())
                continue;
            auto rec = parse_store_line(line);
            if (!rec) {
                ++bad;
                continue;
            }
            switch (rec->kind) {
            case StoreLineKind::value: s.values[rec->key] = rec->value; break;
            case StoreLineKind::changed_default:
                s.defaults[rec->key] = rec->value;
                s.changed_defaults[rec->key] = rec->value;
                break;
            case StoreLineKind::deleted: s.deleted.insert(rec->key); break;
            }
        }
        if (bad > 0)
            sys_log(LOG_ERR, "settings store: %d malformed lines in %s skipped", bad, options.file.c_str());
        for (const auto &[k, v] : options.settings) {
            s.defaults[k] = v;
            s.changed_defaults.erase(k);
            s.values.erase(k);
            s.deleted.erase(k);
        }
        std::erase_if(s.deleted, [&](const std::string &key) { return s.values.count(key) || !s.defaults.count(key); });
        s.file = options.file;
        s.flush_delay = std::chrono::milliseconds(std::max(0, options.flush_delay_ms));
        s.open = true;
    }
    *g_flusher = std::thread(flusher_loop);
    return true;
}

void nvram_close()
{
    std::lock_guard<std::mutex> life(g_life);
    close_store();
}
