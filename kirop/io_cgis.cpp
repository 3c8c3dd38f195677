#include "kirop/io_cgis.h"

#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/pipe_commands.h"

#include <charconv>
#include <cstring>
#include <string>

namespace camcgi {

namespace {
constexpr int kGpioEntries = 200;
constexpr int kMaxLines = 64;  // more lines than any camera has

// A line count; an empty or unreadable value means 0.
int line_count(const char *key)
{
    std::string text = nvram_safe_get("%s", key);
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 0)
        return 0;
    return n < kMaxLines ? n : kMaxLines;
}

const char *line_state(const std::string &key)
{
    return nvram_safe_get("%s", key.c_str()) == "closed" ? "on" : "off";
}

// The first GPIO entry of function ("DI", "DO") set to the polarity field's word ("NC" high,
// "NO" low); true when a line changed.
bool set_polarity(const char *field, const char *function, bool &valid)
{
    const char *word = get_cgi(field);
    const bool nc = same_nocase(word, "NC");
    if (!nc && !same_nocase(word, "NO"))
        return false;
    valid = true;
    const char *wanted = nc ? "high" : "low";
    for (int n = 0; n < kGpioEntries; ++n) {
        if (nvram_safe_get("GPIO.G%d.Function", n) != function)
            continue;
        std::string key = "GPIO.G" + std::to_string(n) + ".Active";
        if (stored_is(key.c_str(), wanted))
            return false;
        nvram_set(key.c_str(), wanted);
        return true;
    }
    return false;
}
}  // namespace

extern "C" {

int g_F_n_IOCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "io.cgi");
}

void g_S_IOCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("io.cgi"))
        return;
    const int inputs = line_count("Input.NbrOfInputs");
    const int outputs = line_count("Output.NbrOfOutputs");
    int switched = 0;  // the last output switched, from 1
    bool switched_on = false;
    for (int i = 1; i <= outputs; ++i) {
        const char *value = get_cgi(("out" + std::to_string(i)).c_str());
        const bool on = value && std::strcmp(value, "on") == 0;
        if (!on && !(value && std::strcmp(value, "off") == 0))
            continue;
        // The daemon's line names no output: every output switches the same one.
        switch_digital_output(on);
        switched = i;
        switched_on = on;
    }
    KiropReply r;
    for (int i = 1; i <= inputs; ++i)
        r.line("in" + std::to_string(i), line_state("Input.I" + std::to_string(i - 1) + ".Active"));
    for (int i = 1; i <= outputs; ++i)
        r.line("out" + std::to_string(i), i == switched ? (switched_on ? "on" : "off")
                                                        : line_state("Output.O" + std::to_string(i - 1) + ".Active"));
    r.send(conn);
    init_cgi(nullptr);
}

int g_F_n_IOReconfigCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "ioreconfig.cgi");
}

void g_S_IOReconfigCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("ioreconfig.cgi"))
        return;
    bool valid = false;
    const bool input_changed = set_polarity("InActive", "DI", valid);
    const bool output_changed = set_polarity("OutActive", "DO", valid);
    if (input_changed || output_changed)
        send_gpio_command(GpioPipeCommand::reconfig_IO);
    KiropReply r;
    r.line("result", valid ? "OK" : "Fail");
    r.send(conn);
    init_cgi(nullptr);
}

}  // extern "C"

}  // namespace camcgi
