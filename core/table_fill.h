// How the tables of functions are written and filled: the dispatch rows, the appliers, the
// change handlers and the page functions. Every row names its function strongly, so a typo is
// a compile error and a second definition a link error. A row whose function is not built yet
// names it with NOT_BUILT(function) instead: the row keeps its place, and the filled table holds
// the one stand-in of its function type there, which not_built() tells apart.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#define NOT_BUILT(function) ::camcgi::NotBuilt{#function}

namespace camcgi {

struct NotBuilt {
    const char *name;
};

// A row's function as a table file writes it: the function, none (nullptr), or a marker.
template <typename Fn>
struct RowFunction {
    Fn fn = nullptr;
    const char *not_built = nullptr;  // the function's name while it is not built
    constexpr RowFunction(Fn f) : fn(f) {}
    constexpr RowFunction(std::nullptr_t) {}
    constexpr RowFunction(NotBuilt marker) : not_built(marker.name) {}
};

template <typename Fn>
struct NotBuiltStandIn;
template <typename R, typename... Args>
struct NotBuiltStandIn<R (*)(Args...)> {
    static R call(Args...) { return R(); }  // does nothing, returns zero
};

// True for the stand-in a marked row was filled with.
template <typename Fn>
bool not_built(Fn fn)
{
    return fn == &NotBuiltStandIn<Fn>::call;
}

// One function a table names that is not built yet.
struct MarkedFunction {
    std::string table;     // "mime_handlers"
    std::string row;       // the row's pattern, tag or name
    std::string function;  // the name its marker carries
};
// Every marked function of the library's tables, in the order they were filled.
const std::vector<MarkedFunction> &marked_functions();
// True when some row still names function with a marker.
bool is_marked(std::string_view function);
void note_marked_function(const char *table, const char *row, const char *function);

// The function a filled row gets: the one named, or the stand-in for a marker (noted).
template <typename Fn>
Fn row_function(const char *table, const char *row, RowFunction<Fn> f)
{
    if (!f.not_built)
        return f.fn;
    note_marked_function(table, row, f.not_built);
    return &NotBuiltStandIn<Fn>::call;
}

// The fill routine of every table: one filled row per written row, in order, made by
// to_row(table, row), then the end row. The filled table has room for exactly that.
template <typename Row, size_t N, typename Out, typename ToRow>
void fill_table(const char *table, const Row (&rows)[N], Out (&out)[N + 1], const Out &end, ToRow to_row)
{
    for (size_t i = 0; i < N; ++i)
        out[i] = to_row(table, rows[i]);
    out[N] = end;
}

}  // namespace camcgi
