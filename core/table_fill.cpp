#include "core/table_fill.h"

namespace camcgi {
namespace {
// Built on first use: the tables are filled by initialisers of other files.
std::vector<MarkedFunction> &marked()
{
    static std::vector<MarkedFunction> list;
    return list;
}
}  // namespace

const std::vector<MarkedFunction> &marked_functions()
{
    return marked();
}

bool is_marked(std::string_view function)
{
    for (const MarkedFunction &m : marked())
        if (m.function == function)
            return true;
    return false;
}

void note_marked_function(const char *table, const char *row, const char *function)
{
    marked().push_back({table ? table : "", row ? row : "", function ? function : ""});
}

}  // namespace camcgi
