// The dispatchers' row search over a table prepared once: the first row, in table order, whose
// pattern (or, when asked, alternative pattern) matches a path, as a walk with match() finds
// it, at a cost of about the path's length. Literal alternatives ("x", "x**", "**x", "**x**")
// go into one automaton walked once along the path; the rest keep match_one.
#pragma once
#include "camcgi/httpd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace camcgi {

class RowSearch {
public:
    // Prepares the rows of table up to its end row (an empty or null pattern), at most 65,534.
    // mark, when given, names rows the caller tests in its own way as well (marked_rows()).
    explicit RowSearch(const MimeHandlerRow *table, bool (*mark)(const MimeHandlerRow &row) = nullptr);
    ~RowSearch();
    RowSearch(const RowSearch &) = delete;
    RowSearch &operator=(const RowSearch &) = delete;

    // Index of the first row that takes text, or rows() when none does.
    size_t find(const char *text, bool try_alternative) const;
    size_t rows() const { return rows_; }
    // Indices of the rows mark named, in table order.
    std::span<const uint16_t> marked_rows() const { return marked_; }
    // Bytes the prepared form takes beside the table.
    size_t footprint() const;

    struct Automaton;

private:
    struct General {
        uint16_t row;
        bool alt;
        const char *pattern;
        int length;
    };
    size_t rows_ = 0;
    std::unique_ptr<Automaton> automaton_;
    std::vector<General> general_;  // in row order
    std::vector<uint16_t> marked_;
};

// The first row of table that takes text, walking the rows with match() as the dispatchers
// define it.
MimeHandlerRow *walk_table_row(MimeHandlerRow *table, const char *text, int try_alternative);

// Prepares a table that lives, with its patterns unchanged, as long as the library (the filled
// dispatch tables); preparing it again replaces the earlier search.
void prepare_row_search(const MimeHandlerRow *table, bool (*mark)(const MimeHandlerRow &row) = nullptr);
// The prepared search of table, or null when it was not prepared.
const RowSearch *prepared_row_search(const MimeHandlerRow *table);
// The first row of table that takes text: by its prepared search, else by the walk.
MimeHandlerRow *find_table_row(MimeHandlerRow *table, const char *text, int try_alternative);

}  // namespace camcgi
