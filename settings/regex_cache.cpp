#include "settings/regex_cache.h"

#include "platform/syslog.h"

#include <functional>
#include <memory>
#include <mutex>
#include <regex.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

using CompiledMap = std::unordered_map<std::string, Compiled, TextHash, std::equal_to<>>;

class RegexCache {
public:
    bool matches(const char *pattern, const char *text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const regex_t *re = find(plain_, pattern, REG_NOSUB);
        return re && regexec(re, text, 0, nullptr, 0) == 0;
    }

    std::optional<std::vector<std::string>> groups(const char *pattern, const char *text, size_t count)
    {
        std::vector<regmatch_t> m(count + 1);
        std::lock_guard<std::mutex> lock(mutex_);
        const regex_t *re = find(with_groups_, pattern, 0);
        if (!re || regexec(re, text, m.size(), m.data(), 0) != 0)
            return std::nullopt;
        std::vector<std::string> out;
        for (size_t i = 1; i < m.size(); ++i)
            out.emplace_back(m[i].rm_so < 0 ? std::string() : std::string(text + m[i].rm_so, text + m[i].rm_eo));
        return out;
    }

private:
    const regex_t *find(CompiledMap &map, const char *pattern, int flags)
    {
        auto it = map.find(std::string_view(pattern));
        if (it == map.end()) {
            Compiled re(new regex_t);
            if (regcomp(re.get(), pattern, REG_EXTENDED | flags) != 0) {
                sys_log(LOG_ERR, "settings: bad expression %s", pattern);
                delete re.release();  // remembered as one that never matches
            }
            it = map.emplace(pattern, std::move(re)).first;
        }
        return it->second.get();
    }

    std::mutex mutex_;
    CompiledMap plain_;
    CompiledMap with_groups_;  // compiled to report where their groups matched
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

std::optional<std::vector<std::string>> cached_regex_groups(const char *pattern, const char *text, size_t count)
{
    if (!pattern || !text)
        return std::nullopt;
    return regex_cache().groups(pattern, text, count);
}

}  // namespace camcgi
