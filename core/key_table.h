// The process-wide table of the current request's fields (name, value), used on the host's
// request thread only. Names and values point into the table's own copy of each parsed text
// (one allocation per parse), so a caller reusing its buffer never leaves pairs pointing at
// overwritten bytes.
#pragma once
#include <cstddef>
#include <functional>

namespace camcgi {
size_t key_table_size();  // number of stored pairs; 0 without a table
bool key_table_exists();

// Splits text in place into the fields a request carries, as the key table takes them: pieces
// at "&", each decoded, the name before its first "=", a leading "root." dropped. Every field
// is passed in order, repeated names included. *odd_name, when given, is set when a piece
// decodes to a NUL anywhere or to a control byte in its name.
void for_each_query_field(char *text, const std::function<void(char *name, char *value)> &fn,
                          bool *odd_name = nullptr);
// unescape, returning the decoded length (a decoded NUL ends the C string before it).
size_t decode_in_place(char *text);
}  // namespace camcgi
