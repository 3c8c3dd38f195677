#include "platform/layout_color.h"

#include <cstring>

std::string get_layout_color(const char *style, const char *item)
{
    (void)style;  // this stand-in draws every layout style alike
    if (!item)
        return {};
    if (strcmp(item, "bg") == 0)
        return "FFFFFF";
    if (strcmp(item, "font") == 0)
        return "000000";
    return {};
}
