// A fresh camera root for page tests: the platform started (simulated commands) over it,
// helpers to write templates and to capture what a page function or expansion writes.
#pragma once
#include "core/ej_handlers.h"
#include "core/template_engine.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/platform.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Text written to a FILE* by fn, through a memory stream.
inline std::string capture(const std::function<void(FILE *)> &fn)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    fn(f);
    fclose(f);
    std::string out(data, size);
    free(data);
    return out;
}

// Calls a page function the way the expander does, with argument texts.
inline std::string call_page(EjFunction fn, std::vector<std::string> args, int *result = nullptr)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return capture([&](FILE *f) {
        int r = fn(0, f, static_cast<int>(args.size()), argv.data());
        if (result)
            *result = r;
    });
}

class PageTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    void TearDown() override
    {
        platform_stop();
        sim_clear_script();
        sim_clear_recorded();
        clock_use_fake(false);
        set_path_root("");
    }

    // Restarts the platform over a fresh store with these settings.
    void start(const std::map<std::string, std::string> &settings)
    {
        PlatformOptions o;
        o.root = root_.dir();
        o.simulate = true;
        o.settings = settings;
        std::string error;
        ASSERT_TRUE(platform_start(o, &error)) << error;
    }

    void set(const char *key, const std::string &value) { ASSERT_EQ(nvram_set(key, value.c_str()), 0) << key; }

    void write_template(const std::string &page, const std::string &text)
    {
        std::string path = "/www/" + page;
        make_dirs(path.substr(0, path.rfind('/')));
        ASSERT_TRUE(write_file_atomic(path, text)) << path;
    }

    // Expands text as a template.
    std::string expand(const std::string &text)
    {
        write_template("t.asp", text);
        return capture([](FILE *f) { do_ej("/www/t.asp", f); });
    }

    std::string served(const std::string &page) { return read_file("/tmp/www/" + page).value_or("<missing>"); }

    void set_cable(bool connected)
    {
        make_dirs("/sys/class/net/eth0");
        ASSERT_TRUE(write_file_atomic("/sys/class/net/eth0/carrier", connected ? "1\n" : "0\n"));
    }

    TempRoot root_;
};
