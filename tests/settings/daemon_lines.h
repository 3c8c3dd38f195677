// What the camera's daemons were sent, as image tests compare it: each pipe's lines, the
// message-library calls and the commands; and the small helpers of the image case tables.
#pragma once
#include "tests/support/text_lines.h"

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using Lines = std::vector<std::string>;
using Settings = std::map<std::string, std::string>;
using KeyValues = std::vector<std::pair<std::string, std::string>>;

// The pipes of the daemons the image settings reach.
inline constexpr const char *kImagePipes[] = {"/tmp/sensor_pipe", "/tmp/gpio_ctrl", "/tmp/stream",
                                              "/tmp/autoscene_fifo"};

struct Sent {
    Lines sensor{}, gpio{}, stream{}, autoscene{};
    Lines messages{};  // message-library calls: motor commands, triggers, detector messages
    Lines commands{};
    bool operator==(const Sent &) const = default;
};

inline void PrintTo(const Sent &s, std::ostream *os)
{
    auto list = [os](const char *name, const Lines &lines) {
        for (const std::string &l : lines)
            *os << "\n  " << name << ": " << l;
    };
    list("sensor", s.sensor);
    list("gpio", s.gpio);
    list("stream", s.stream);
    list("autoscene", s.autoscene);
    list("message", s.messages);
    list("command", s.commands);
}

// base with more laid over it.
inline Settings with(Settings base, const Settings &more)
{
    for (const auto &[key, value] : more)
        base[key] = value;
    return base;
}

// A case's name as a test name: letters and digits, "_" for the rest.
inline std::string case_name(const char *text)
{
    std::string name;
    for (const char *p = text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}
