// Escaping of text written into pages, one function for each place the text lands.
#pragma once
#include <string>
#include <string_view>

namespace camcgi {
// HTML text and attribute values (either quote): & < > " ' become character references.
std::string escape_html(std::string_view text);
// The same, except that each "<br/>" stays markup: for the system's own message texts, which
// carry line breaks on purpose. Never for text from a request or a setting.
std::string escape_html_keep_breaks(std::string_view text);
// The inside of a JavaScript string literal in either quote, in a <script> element:
// backslash, both quotes and line breaks are escaped, and "</" and "<!--" are broken up so the
// text cannot end the script element.
std::string escape_js_string(std::string_view text);
// Text in a JavaScript string literal that the page's script writes into the page as HTML
// (document.write): HTML first, then the string rules.
std::string escape_html_in_js(std::string_view text);
}  // namespace camcgi
