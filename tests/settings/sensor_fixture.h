// The simulated camera with the image daemons played: readers on the sensor, GPIO, stream and
// automatic-scene pipes, so a test sees every line the library writes to them, in order, and
// the message-library calls and commands that went with them.
#pragma once
#include "tests/settings/handler_fixture.h"

#include <utility>

using Lines = std::vector<std::string>;
using Settings = std::map<std::string, std::string>;
using KeyValues = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char *kImagePipes[] = {"/tmp/sensor_pipe", "/tmp/gpio_ctrl", "/tmp/stream",
                                              "/tmp/autoscene_fifo"};

// What the daemons, the message library and the command runner were given.
struct Sent {
    Lines sensor{}, gpio{}, stream{}, autoscene{};
    Lines messages{};  // message-library calls: motor commands, triggers, detector messages
    Lines commands{};
    bool operator==(const Sent &) const = default;
};

inline void PrintTo(const Sent &s, std::ostream *os)
{
    auto list = [os](const char *name, const Lines &lines) {
        if (lines.empty())
            return;
        *os << "\n  " << name << ":";
        for (const std::string &l : lines)
            *os << "\n    " << l;
    };
    list("sensor", s.sensor);
    list("gpio", s.gpio);
    list("stream", s.stream);
    list("autoscene", s.autoscene);
    list("messages", s.messages);
    list("commands", s.commands);
}

class ImageDaemons : public ChangeHandlers {
protected:
    // A fresh camera with these settings and the daemons listening.
    void camera(const Settings &settings = {})
    {
        next_case(settings);
        for (const char *pipe : kImagePipes)
            open_pipe(pipe);
    }
    // Each key as a set request's pipeline stores it: its appliers first; then the change
    // handlers, as after the reply.
    static void set_keys(const KeyValues &keys)
    {
        for (const auto &[key, value] : keys)
            param_nvram_set(key.c_str(), value.c_str());
        parameter_change_handler(nullptr);
        clear_tags();  // the request is over
    }
    // The appliers and the store only: the queued tags stay for the test to read.
    static void apply_keys(const KeyValues &keys)
    {
        for (const auto &[key, value] : keys)
            param_nvram_set(key.c_str(), value.c_str());
    }
    // Everything sent since the last call, each pipe's lines without their line feeds.
    Sent sent()
    {
        Sent s;
        s.sensor = lines_of(pipe_text("/tmp/sensor_pipe"));
        s.gpio = lines_of(pipe_text("/tmp/gpio_ctrl"));
        s.stream = lines_of(pipe_text("/tmp/stream"));
        s.autoscene = lines_of(pipe_text("/tmp/autoscene_fifo"));
        s.messages = message_recorded_calls();
        s.commands = sim_recorded_commands();
        message_clear_recorded();
        sim_clear_recorded();
        return s;
    }
    static Lines lines_of(const std::string &text)
    {
        Lines lines;
        size_t start = 0;
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(text.substr(start, nl - start));
        if (start < text.size())
            lines.push_back(text.substr(start) + "<no line feed>");
        return lines;
    }
};
