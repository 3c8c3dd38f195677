#include "settings/regex_cache.h"

#include "platform/syslog.h"

#include <functional>
#include <memory>
#include <mutex>
#include <regex.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace camcgi {

namespace {

struct FreeRegex {
    void operator()(regex_t *re) const
    {
        regfree(re);
        delete re;
    }
};
using Compiled = std::unique_ptr<regex_t, FreeRegex>;

// Looked up by the pattern's text without building a string for every call.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class RegexCache {
public:
    bool matches(const char *pattern, const char *text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = compiled_.find(std::string_view(pattern));
        if (it == compiled_.end()) {
            Compiled re(new regex_t);
            if (regcomp(re.get(), pattern, REG_EXTENDED | REG_NOSUB) != 0) {
                sys_log(LOG_ERR, "settings: bad expression %s", pattern);
                delete re.release();  // remembered as one that never matches
            }
            it = compiled_.emplace(pattern, std::move(re)).first;
        }
        return it->second && regexec(it->second.get(), text, 0, nullptr, 0) == 0;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, Compiled, TextHash, std::equal_to<>> compiled_;
};

RegexCache &regex_cache()
{
    static auto *cache = new RegexCache;  // never destroyed: a request may run during exit
    return *cache;
}

}  // namespace

bool cached_regex_match(const char *pattern, const char *text)
{
    if (!pattern || !text)
        return false;
    return regex_cache().matches(pattern, text);
}

}  // namespace camcgi
