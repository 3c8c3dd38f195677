// The simulated camera with the image daemons played: readers on the sensor, GPIO, stream and
// automatic-scene pipes, so a test sees every line the library writes to them, in order, and
// the message-library calls and commands that went with them.
#pragma once
#include "tests/settings/daemon_lines.h"
#include "tests/settings/handler_fixture.h"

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
};
