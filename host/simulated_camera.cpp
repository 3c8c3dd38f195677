#include "host/simulated_camera.h"

#include "host/simulated_storage.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/firmware_package.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/sim_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr char kCarrierFile[] = "/sys/class/net/eth0/carrier";
struct ScriptedFile {
    const char *command_prefix;
    const char *file;  // under sim/: the command's standard output
};

const ScriptedFile kScripts[] = {
    {"iwlist ", "wireless_scan.txt"},
};

constexpr uint64_t kSdCardBytes = 256ull << 20;  // the card in the slot at start, unless the root has one

struct Pipe {
    std::string path;   // system path
    int reader = -1;
    int keeper = -1;    // a write end held open, so the reader never sees the end of the pipe
};

struct Pipes {
    std::vector<Pipe> pipes;
    int wake[2] = {-1, -1};  // written to stop the reader thread
    SimPipeLineFn on_line = nullptr;
    std::thread reader;
};
Pipes *g_pipes = nullptr;  // set and cleared by the host's main thread only

std::vector<std::string> pipe_paths(const std::string &list_file)
{
    std::vector<std::string> paths;
    std::ifstream in(list_file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() == '/')
            paths.push_back(line);
    return paths;
}

bool make_pipe(Pipe &p, std::string *error)
{
    std::string native = root_path(p.path);
    make_dirs(p.path.substr(0, p.path.rfind('/')));
    struct stat st;
    if (::lstat(native.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) {
        *error = native + " exists and is not a pipe";
        return false;
    }
    if (::mkfifo(native.c_str(), 0600) != 0 && errno != EEXIST) {
        *error = "cannot make " + native + ": " + strerror(errno);
        return false;
    }
    p.reader = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    p.keeper = ::open(native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (p.reader < 0 || p.keeper < 0) {
        *error = "cannot open " + native + ": " + strerror(errno);
        return false;
    }
    return true;
}

// Each read is one or more lines as the library wrote them; a line without its line feed
// (some daemons take none) is logged as it came.
void log_lines(const Pipes &p, const std::string &path, const std::string &text)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        sim_log("messages.log", path + " " + line);
        if (p.on_line)
            p.on_line(path, line);
    }
}

void read_pipes(Pipes *p)
{
    std::vector<pollfd> fds;
    fds.push_back({p->wake[0], POLLIN, 0});
    for (const Pipe &pipe : p->pipes)
        fds.push_back({pipe.reader, POLLIN, 0});
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                log_lines(*p, p->pipes[i - 1].path, std::string(buf, static_cast<size_t>(n)));
        }
    }
}

void close_pipes(Pipes *p)
{
    for (Pipe &pipe : p->pipes) {
        if (pipe.reader >= 0)
            ::close(pipe.reader);
        if (pipe.keeper >= 0)
            ::close(pipe.keeper);
    }
    for (int fd : p->wake)
        if (fd >= 0)
            ::close(fd);
}
}  // namespace

void script_simulated_camera(const std::string &sim_dir)
{
    for (const ScriptedFile &s : kScripts) {
        std::ifstream in(sim_dir + "/" + s.file);
        if (!in)
            continue;  // without the file the command answers nothing, as unscripted ones do
        std::ostringstream text;
        text << in.rdbuf();
        SimCommandReply reply;
        reply.output = text.str();
        sim_script_command(s.command_prefix, reply);
    }
    // A wired link that is up, unless the test gave its own; without it a camera with a
    // wireless interface reports that one.
    if (!file_exists(kCarrierFile)) {
        make_dirs("/sys/class/net/eth0");
        write_file_atomic(kCarrierFile, "1\n");
    }
    simulate_storage_media();
    std::string node = nvram_safe_get("Storage.S0.DeviceNode");
    if (!node.empty() && !file_exists(node))
        sim_insert_sd_card(kSdCardBytes);
    sim_boot_mount_sd_card();
}

void provide_firmware_test_key(const std::string &sim_dir)
{
    if (file_exists(kFirmwarePublicKey))
        return;
    std::ifstream in(sim_dir + "/firmware_test_pubkey.pem");
    if (!in)
        return;
    std::ostringstream key;
    key << in.rdbuf();
    make_dirs("/etc/firmware");
    write_file_atomic(kFirmwarePublicKey, key.str());
}

int script_reply_files()
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(root_path("/.sim/replies"), ec))
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int scripted = 0;
    for (const auto &file : files) {
        std::ifstream in(file);
        std::string words, status;
        if (!std::getline(in, words) || !std::getline(in, status))
            continue;  // a file without its two lines scripts nothing
        SimCommandReply reply;
        reply.exit_code = std::atoi(status.c_str());
        std::ostringstream rest;
        rest << in.rdbuf();
        reply.output = rest.str();
        sim_script_words(words, reply);
        ++scripted;
    }
    return scripted;
}

bool start_simulated_pipes(const std::string &sim_dir, std::string *error, SimPipeLineFn on_line)
{
    if (g_pipes)
        return true;
    auto p = std::make_unique<Pipes>();
    p->on_line = on_line;
    for (const std::string &path : pipe_paths(sim_dir + "/pipes.txt"))
        p->pipes.push_back({path});
    bool made = ::pipe2(p->wake, O_CLOEXEC) == 0;
    if (!made)
        *error = std::string("cannot make the reader's wake pipe: ") + strerror(errno);
    for (Pipe &pipe : p->pipes)
        made = made && make_pipe(pipe, error);
    if (!made) {
        close_pipes(p.get());
        return false;
    }
    p->reader = std::thread(read_pipes, p.get());
    g_pipes = p.release();
    return true;
}

void stop_simulated_pipes()
{
    if (!g_pipes)
        return;
    (void)!::write(g_pipes->wake[1], "x", 1);
    g_pipes->reader.join();
    close_pipes(g_pipes);
    delete g_pipes;
    g_pipes = nullptr;
}
