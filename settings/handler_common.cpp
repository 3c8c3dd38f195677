#include "settings/handler_common.h"

#include <strings.h>

namespace camcgi {

bool platform_is(const std::string &firmware_version, std::string_view code)
{
    return firmware_version.size() >= code.size() &&
           strncasecmp(firmware_version.c_str(), code.data(), code.size()) == 0;
}

}  // namespace camcgi
