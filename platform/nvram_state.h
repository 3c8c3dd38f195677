// The settings store's shared state, used by the store, listing and backup units.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct StoreState {
    std::mutex mutex;  // guards every member
    // A key reads its value, else its default unless it was deleted.
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> defaults;          // schema, profile, changed defaults, start settings
    std::map<std::string, std::string> changed_defaults;  // by restore_defaults_nvram_set; persisted
    std::set<std::string> deleted;                         // keys with a default, deleted; never in values
    std::vector<std::string> soft_keep;                    // keys and groups a soft default leaves alone

    bool open = false;
    std::string file;  // system path of the settings file
    std::chrono::milliseconds flush_delay{1000};
    bool modified = false;
    uint64_t generation = 0;  // counts modifications, so a write knows whether it caught the latest
    std::chrono::steady_clock::time_point dirty_since;
    bool stopping = false;
    std::condition_variable wake;  // the flusher waits on it
};

StoreState &store();

inline bool is_property_key(std::string_view key)
{
    return key.substr(0, 11) == "Properties.";
}

// All of these expect the store's mutex to be held.
const std::string *find_locked(const StoreState &s, const std::string &key);
void mark_modified_locked(StoreState &s);
void erase_locked(StoreState &s, const std::string &key);
// Calls fn(key, value) for every key that reads a value, in key order.
template <typename Fn>
void for_each_locked(const StoreState &s, Fn fn)
{
    auto v = s.values.begin();
    auto d = s.defaults.begin();
    while (v != s.values.end() || d != s.defaults.end()) {
        if (d == s.defaults.end() || (v != s.values.end() && v->first <= d->first)) {
            if (d != s.defaults.end() && d->first == v->first)
                ++d;
            fn(v->first, v->second);
            ++v;
        } else {
            if (!s.deleted.count(d->first))
                fn(d->first, d->second);
            ++d;
        }
    }
}

// Writes the settings file (when modified, or always with force); 0 when written or nothing
// was pending, -1 when the store is closed or the write failed (the store stays modified).
// Takes the store's mutex itself: call it without holding it.
int write_store(bool force);
