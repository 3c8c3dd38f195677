// A fresh root with the simulated platform and the library's buffers, for tests of the appliers
// and of the pipe and command vocabulary. The change-tag queue starts empty.
#pragma once
#include "camcgi/httpd.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/platform.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

class SimulatedCamera : public ::testing::Test {
protected:
    // Settings (Properties. included) the store starts with.
    void start(const std::map<std::string, std::string> &settings = {})
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        options.settings = settings;
        std::string error;
        ASSERT_TRUE(platform_start(options, &error)) << error;
        started_ = true;
        ASSERT_EQ(cgi_lib_init(), 0);
        param_cgi_response[0] = '\0';
        sim_clear_recorded();
        sim_clear_script();
        message_clear_recorded();
    }
    void TearDown() override
    {
        if (started_)
            platform_stop();
        cgi_lib_uninit();
        sim_clear_script();
    }

    static std::string tags() { return param_cgi_response ? param_cgi_response : ""; }
    static void clear_tags() { param_cgi_response[0] = '\0'; }

    // The command lines recorded in <root>/.sim/commands.log, one a line.
    static std::vector<std::string> command_log()
    {
        std::vector<std::string> lines;
        std::istringstream in(read_file("/.sim/commands.log").value_or(""));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempRoot root;

private:
    bool started_ = false;
};
