// The process-wide table of the current request's fields (name, value), used on the host's
// request thread only. Names and values point into the parsed text; a parse while a table
// exists first moves the existing pairs into storage of the table's own, so that parsing a
// new text into the same buffer never leaves old pairs pointing at overwritten bytes.
#pragma once
#include <cstddef>

size_t key_table_size();  // number of stored pairs; 0 without a table
bool key_table_exists();
