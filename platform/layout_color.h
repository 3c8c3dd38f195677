// Colours of the web page layouts.
#pragma once
#include <string>

// Hexadecimal colour text without "#" for a layout style and an item ("bg" or "font");
// empty for any other item.
std::string get_layout_color(const char *style, const char *item);
