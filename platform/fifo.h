// Writes to named pipes that never block: with no reader the write fails at once.
#pragma once
#include <string_view>

// Writes text to the FIFO at system_path in one write. 0 on success, -1 otherwise.
int fifo_write(std::string_view system_path, std::string_view text);
// True when a reader has the FIFO at system_path open.
bool fifo_has_reader(std::string_view system_path);
