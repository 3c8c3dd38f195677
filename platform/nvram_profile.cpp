// Product profiles: the Properties. keys and default settings of one camera model.
#include "platform/nvram.h"

#include "platform/nvram_format.h"
#include "platform/syslog.h"

#include <fstream>
#include <sstream>

std::optional<std::map<std::string, std::string>> load_product_profile(const std::string &path)
{
    // A profile is a file of the development tree, not a camera path: it is not under the root.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        sys_log(LOG_ERR, "product profile: cannot read %s", path.c_str());
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto entries = parse_product_profile(text.str(), &error);
    if (!entries) {
        sys_log(LOG_ERR, "product profile %s: %s", path.c_str(), error.c_str());
        return std::nullopt;
    }
    std::map<std::string, std::string> profile;
    for (auto &[k, v] : *entries)
        profile[k] = std::move(v);
    return profile;
}
