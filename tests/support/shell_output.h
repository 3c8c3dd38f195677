// Runs a shell line of the test's own (curl, ffmpeg, ffprobe, python3) and gives back its output.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <utility>

// Standard output of a shell line, and its exit status (-1 when it could not run or was killed).
inline std::pair<int, std::string> shell_output(const std::string &line)
{
    std::string out;
    FILE *p = ::popen(line.c_str(), "r");
    if (!p)
        return {-1, out};
    std::array<char, 4096> buf;
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;)
        out.append(buf.data(), n);
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
