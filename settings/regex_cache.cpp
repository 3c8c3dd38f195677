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
        const regex_t *re = compiled(plain_, pattern, REG_EXTENDED | REG_NOSUB);
        return re && regexec(re, text, 0, nullptr, 0) == 0;
    }

    bool groups(const char *pattern, const char *text, std::vector<std::string> &out)
    {
        out.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        const regex_t *re = compiled(with_groups_, pattern, REG_EXTENDED);
        if (!re)
            return false;
        std::vector<regmatch_t> at(re->re_nsub + 1);
        if (regexec(re, text, at.size(), at.data(), 0) != 0)
            return false;
        for (size_t i = 1; i < at.size(); ++i)
            out.emplace_back(at[i].rm_so < 0 ? std::string() : std::string(text + at[i].rm_so, text + at[i].rm_eo));
        return true;
    }

private:
    static const regex_t *compiled(CompiledMap &map, const char *pattern, int flags)
    {
        auto it = map.find(std::string_view(pattern));
        if (it == map.end()) {
            Compiled re(new regex_t);
            if (regcomp(re.get(), pattern, flags) != 0) {
                sys_log(LOG_ERR, "settings: bad expression %s", pattern);
                delete re.release();  // remembered as one that never matches
            }
            it = map.emplace(pattern, std::move(re)).first;
        }
        return it->second.get();
    }

    std::mutex mutex_;
    CompiledMap plain_;        // compiled without group positions, for plain matches
    CompiledMap with_groups_;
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

bool cached_regex_groups(const char *pattern, const char *text, std::vector<std::string> &groups)
{
    groups.clear();
    if (!pattern || !text)
        return false;
    return regex_cache().groups(pattern, text, groups);
}

}  // namespace camcgi
