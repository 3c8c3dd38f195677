// The simulated camera for change-handler tests: a fake clock, tags queued as a set request
// queues them, the handler walk run after the reply, and readers on the daemons' pipes.
#pragma once
#include "platform/clock.h"
#include "platform/reboot.h"
#include "platform/syslog.h"
#include "settings/pipeline.h"
#include "tests/settings/applier_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// One case of a table: the settings before, the tags a set queued, the commands that follow.
struct TagCase {
    const char *name;
    std::map<std::string, std::string> settings;
    std::vector<const char *> tags;
    std::vector<std::string> commands;
};

class ChangeHandlers : public SimulatedCamera {
protected:
    void start(const std::map<std::string, std::string> &settings = {})
    {
        clock_use_fake(true);
        SimulatedCamera::start(settings);
        reboot_clear_recorded();
        syslog_ring_clear();
    }
    // Ends the camera and starts a new one on an empty root, for the next case of a table.
    void next_case(const std::map<std::string, std::string> &settings = {})
    {
        empty_root();
        start(settings);
    }
    // Ends the camera and empties its root.
    void empty_root()
    {
        close_pipes();
        platform_stop();
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(root.dir(), ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    void TearDown() override
    {
        close_pipes();
        SimulatedCamera::TearDown();
        clock_use_fake(false);
    }

    // Each case on a fresh camera: exactly its commands run, in order, and nothing reboots.
    void expect_tag_cases(const std::vector<TagCase> &cases)
    {
        for (const TagCase &c : cases) {
            SCOPED_TRACE(c.name);
            next_case(c.settings);
            for (const char *tag : c.tags)
                add_param_cgi_response(tag);
            parameter_change_handler(nullptr);
            EXPECT_EQ(sim_recorded_commands(), c.commands);
            EXPECT_EQ(command_log(), c.commands);
            EXPECT_TRUE(reboot_recorded().empty());
        }
    }
    // Queues each tag as the appliers do, then runs the handlers as after the reply.
    static void run_tags(std::initializer_list<const char *> tags)
    {
        for (const char *tag : tags)
            add_param_cgi_response(tag);
        parameter_change_handler(nullptr);
    }
    static void set(const std::map<std::string, std::string> &values)
    {
        for (const auto &[key, value] : values)
            nvram_set(key.c_str(), value.c_str());
    }
    static std::string get(const char *key) { return nvram_safe_get("%s", key); }

    // A daemon's pipe with a reader, so lines written to it are kept until read.
    void open_pipe(const std::string &system_path)
    {
        std::string path = root.path(system_path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        pipes_[system_path] = fd;
    }
    std::string pipe_text(const std::string &system_path)
    {
        std::string text;
        char buf[512];
        for (ssize_t n; (n = ::read(pipes_.at(system_path), buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<size_t>(n));
        return text;
    }

    // Writes a file under the root, making its folder.
    static void put_file(const std::string &system_path, const std::string &content)
    {
        make_dirs(system_path.substr(0, system_path.rfind('/')));
        ASSERT_TRUE(write_file_atomic(system_path, content)) << system_path;
    }

private:
    void close_pipes()
    {
        for (auto &[path, fd] : pipes_)
            ::close(fd);
        pipes_.clear();
    }
    std::map<std::string, int> pipes_;
};
