// Small pictures as a client uploads them: a GIF and an uncompressed 24-bit BMP of a given size,
// and the little-endian fields their headers are made of.
#pragma once
#include <cstdint>
#include <string>

inline std::string le16(unsigned v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)};
}

inline std::string le32(uint32_t v)
{
    return le16(v & 0xffff) + le16(v >> 16);
}

// A GIF89a of one colour: header, logical screen, a two-entry colour table, one image.
inline std::string gif(unsigned width, unsigned height)
{
    return "GIF89a" + le16(width) + le16(height) + std::string("\x80\x00\x00", 3) + std::string(6, '\x7f') +
           ",\x00\x00\x00\x00" + le16(width) + le16(height) + std::string("\x00\x02\x02\x44\x01\x00;", 8);
}

// A bottom-up BMP with a 40-byte info header and its rows padded to four bytes.
inline std::string bmp(uint32_t width, uint32_t height)
{
    std::string pixels(((width * 3 + 3) & ~3u) * height, '\x40');
    std::string info = le32(40) + le32(width) + le32(height) + le16(1) + le16(24) + le32(0) +
                       le32(static_cast<uint32_t>(pixels.size())) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return "BM" + le32(static_cast<uint32_t>(14 + info.size() + pixels.size())) + le32(0) + le32(54) + info + pixels;
}
