// The credentials file of a CIFS mount has a random name; tests compare command lines without it.
#pragma once
#include <cctype>
#include <string>

// A recorded command line with the credentials file's random name shown as /tmp/.cifs-X.
inline std::string with_credentials_named_x(std::string line)
{
    const std::string prefix = "/tmp/.cifs-";
    for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
        size_t end = at + prefix.size();
        while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end])))
            ++end;
        if (end - at - prefix.size() == 16)
            line.replace(at + prefix.size(), 16, "X");
    }
    return line;
}
