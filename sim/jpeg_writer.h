// Test pictures for the simulated encoder, JPEG-compressed with libjpeg-turbo.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A width x height picture of a textured background that moves with number, with the number
// drawn as blocks and a JPEG comment "camcgi-sim frame=<number> time=<ms>".
std::vector<uint8_t> sim_jpeg_picture(int width, int height, int quality, uint64_t number, int64_t time_ms);
// The 120-byte frame header / snapshot trailer: width, height and the JPEG length at offset 20.
std::string sim_frame_info(int width, int height, size_t jpeg_length);
