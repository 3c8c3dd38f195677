// The result reply of the self-test tool: one JavaScript statement on the request's stream,
// alert_result("<text>", <code>); with the text as a string literal and the code in decimal.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// The inside of a JavaScript string literal in either quote, in a <script> element: backslash,
// both quotes and line breaks escaped, "</" and "<!--" broken up.
std::string js_string_escape(std::string_view text);

extern "C" void websAlert(FILE *stream, const char *text, int code);
