// The process-wide table of the current request's fields (name, value), used on the host's
// request thread only. Names and values point into the table's own copy of each parsed text
// (one allocation per parse), so a caller reusing its buffer never leaves pairs pointing at
// overwritten bytes.
#pragma once
#include <cstddef>

size_t key_table_size();  // number of stored pairs; 0 without a table
bool key_table_exists();
