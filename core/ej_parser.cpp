#include "core/ej_parser.h"

namespace camcgi {

namespace {
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading and trailing blanks and double quotes go, in any mix; inner quotes stay.
std::string trim_arg(std::string_view arg)
{
    size_t b = 0, e = arg.size();
    while (b < e && (is_space(arg[b]) || arg[b] == '"'))
        ++b;
    while (e > b && (is_space(arg[e - 1]) || arg[e - 1] == '"'))
        --e;
    return std::string(arg.substr(b, e - b));
}
}  // namespace

size_t ej_find_unquoted(std::string_view text, std::string_view needle)
{
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!quoted && text.substr(i).starts_with(needle))
            return i;
        if (text[i] == '"')
            quoted = !quoted;
    }
    return std::string_view::npos;
}

std::vector<std::string> ej_split_args(std::string_view text)
{
    std::vector<std::string> args;
    if (text.empty())
        return args;
    size_t pos = 0;
    while (args.size() < kEjMaxArgs) {
        size_t comma = ej_find_unquoted(text.substr(pos), ",");
        if (comma == std::string_view::npos) {
            args.push_back(trim_arg(text.substr(pos)));
            break;
        }
        args.push_back(trim_arg(text.substr(pos, comma)));
        pos += comma + 1;
        if (pos == text.size())
            break;  // a trailing separator adds no argument
    }
    return args;
}

std::vector<EjCall> ej_statements(std::string_view block)
{
    std::vector<EjCall> calls;
    size_t pos = 0;
    while (pos < block.size()) {
        while (pos < block.size() && is_space(block[pos]))
            ++pos;
        size_t semi = ej_find_unquoted(block.substr(pos), ";");
        if (semi == std::string_view::npos)
            break;  // text after the last ";" is not a statement
        std::string_view stmt = block.substr(pos, semi);
        pos += semi + 1;
        size_t open = stmt.find('(');
        size_t close = ej_find_unquoted(stmt, ")");
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            continue;
        calls.push_back({std::string(stmt.substr(0, open)), ej_split_args(stmt.substr(open + 1, close - open - 1))});
    }
    return calls;
}

}  // namespace camcgi
