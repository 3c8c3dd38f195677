// Texts the tests read back: what a daemon's pipe received, cut into lines, and one key's value
// in a param.cgi listing.
#pragma once
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The whole content of the file at a native path; empty when it cannot be read.
inline std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text cut into lines at each line feed; a last line without one is marked.
inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size())
        lines.push_back(text.substr(start) + "<no line feed>");
    return lines;
}

// The value of key in a listing of "key=value\r\n" lines, or "(none)" when it lists no such key.
inline std::string listed_value(const std::string &listing, const std::string &key)
{
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return "(none)";
}
