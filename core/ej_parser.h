// Pure parsing of the blocks of a page template: statements, names and arguments.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace camcgi {
// A block holds at most this many arguments per call; further ones are dropped.
constexpr size_t kEjMaxArgs = 16;

// Position of the first needle in text that starts outside double quotes; npos when none.
// There is no escape character: every double quote switches the quoted state.
size_t ej_find_unquoted(std::string_view text, std::string_view needle);

// One call of a page function: the name as written and its arguments, trimmed.
struct EjCall {
    std::string name;
    std::vector<std::string> args;
};

// The arguments of an argument text (between "(" and ")").
std::vector<std::string> ej_split_args(std::string_view text);

// The calls of a block's text (between "<%" and "%>"), in order. Statements without ";",
// "(" or ")" are left out.
std::vector<EjCall> ej_statements(std::string_view block);
}  // namespace camcgi
