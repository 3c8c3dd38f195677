#include "platform/command_runner.h"

#include "platform/files.h"
#include "platform/sim_log.h"

#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

std::atomic<CommandBackend> g_backend{CommandBackend::real};

// ---- simulated backend ----

std::mutex g_sim_mutex;
std::deque<std::string> g_recorded;
std::vector<std::pair<std::string, SimCommandReply>> g_script;
std::vector<std::pair<std::string, SimCommandHook>> g_hooks;

std::string parent_dir(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return {};
    return path.substr(0, slash);
}

std::vector<std::pair<std::string, SimCommandPlayer>> g_players;

// Answers a command line without running it.
int sim_answer(const std::string &line, std::string *out)
{
    std::unique_lock<std::mutex> lock(g_sim_mutex);
    sim_record(g_recorded, line);
    std::string logged = line;
    for (size_t i = 0; (i = logged.find('\n', i)) != std::string::npos; i += 2)
        logged.replace(i, 1, "\\n");  // one command a line in the log
    sim_log("commands.log", logged);
    if (out)
        out->clear();

    SimCommandHook hook;
    std::vector<std::string> words;
    if (!g_hooks.empty()) {
        words = shell_words(line);
        for (const auto &[program, h] : g_hooks) {
            if (!words.empty() && words[0] == program) {
                hook = h;
                break;
            }
        }
    }
    SimCommandReply hooked;
    const SimCommandReply *reply = nullptr;
    if (hook) {
        // A hook acts on files and may take its time: other commands are recorded meanwhile.
        lock.unlock();
        hooked = hook(words);
        reply = &hooked;
        lock.lock();
    } else {
        for (const auto &[prefix, r] : g_script) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                reply = &r;
                break;
            }
        }
    }
    if (!reply)
        return 0;
    for (const auto &[path, content] : reply->files) {
        std::string dir = parent_dir(path);
        if (!dir.empty())
            make_dirs(dir);
        write_file_atomic(path, content);
    }
    if (out)
        *out = reply->output;
    return reply->exit_code;
}

int sim_run(const std::string &line, std::string *out)
{
    int code = sim_answer(line, out);
    std::vector<SimCommandPlayer> players;
    {
        std::lock_guard<std::mutex> lock(g_sim_mutex);
        for (const auto &[prefix, player] : g_players)
            if (line.compare(0, prefix.size(), prefix) == 0)
                players.push_back(player);
    }
    for (const SimCommandPlayer &player : players)
        player(line);
    return code;
}

// ---- real backend ----

bool has_nul(const std::string &s)
{
    return s.find('\0') != std::string::npos;
}

int exit_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Starts argv (searching PATH when search is set), optionally capturing standard output.
int spawn_and_wait(const std::vector<std::string> &args, bool search, std::string *out)
{
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    int pipe_fd[2] = {-1, -1};
    if (out) {
        out->clear();
        if (::pipe2(pipe_fd, O_CLOEXEC) != 0)
            return -1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], STDOUT_FILENO);
    // A started program (often a daemon left in the background) must not keep the server's
    // connections and listening sockets open.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The child starts with default signal handling, whatever the host changed.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = search ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                    : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (out)
        ::close(pipe_fd[1]);
    if (rc != 0) {
        if (out)
            ::close(pipe_fd[0]);
        return -1;
    }

    if (out) {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(pipe_fd[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            out->append(buf, static_cast<size_t>(n));
        }
        ::close(pipe_fd[0]);
    }

    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            return exit_status(status);
        if (errno != EINTR)
            return -1;
    }
}

int run_line(const std::string &line, std::string *out)
{
    if (g_backend.load() == CommandBackend::simulated)
        return sim_run(line, out);
    if (out)
        out->clear();
    if (has_nul(line))
        return -1;  // the shell would see only the text before the NUL: a different command
    return spawn_and_wait({"/bin/sh", "-c", line}, false, out);
}

}  // namespace

std::string shell_quote(std::string_view word)
{
    std::string quoted;
    quoted.reserve(word.size() + 2);
    quoted += '\'';
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

int run_command(const std::string &line)
{
    return run_line(line, nullptr);
}

int run_command_output(const std::string &line, std::string &out)
{
    return run_line(line, &out);
}

int run_argv(const std::vector<std::string> &argv, std::string *out)
{
    if (out)
        out->clear();
    if (argv.empty() || argv[0].empty())
        return -1;
    if (g_backend.load() == CommandBackend::simulated) {
        std::string line;
        for (const auto &word : argv) {
            if (!line.empty())
                line += ' ';
            line += shell_quote(word);
        }
        return sim_run(line, out);
    }
    for (const auto &word : argv) {
        if (has_nul(word))
            return -1;  // exec would cut the argument short
    }
    return spawn_and_wait(argv, true, out);
}

int run_argv_background(const std::vector<std::string> &argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    if (g_backend.load() == CommandBackend::simulated) {
        std::string line;
        for (const auto &word : argv)
            line += shell_quote(word) + ' ';
        return sim_run(line + '&', nullptr);
    }
    for (const auto &word : argv) {
        if (has_nul(word))
            return -1;  // exec would cut the argument short
    }
    // The shell only starts "$@" in the background and leaves: its words are never parsed, and
    // the program, handed to init, leaves no child behind for us to wait for.
    std::vector<std::string> shell = {"/bin/sh", "-c", "\"$@\" &", "sh"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return spawn_and_wait(shell, false, nullptr) == 0 ? 0 : -1;
}

void set_command_backend(CommandBackend backend)
{
    g_backend.store(backend);
}

CommandBackend command_backend()
{
    return g_backend.load();
}

void sim_script_command(const std::string &prefix, const SimCommandReply &reply)
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    for (auto &[p, r] : g_script) {
        if (p == prefix) {
            r = reply;
            return;
        }
    }
    g_script.emplace_back(prefix, reply);
}

void sim_play_command(const std::string &prefix, SimCommandPlayer player)
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    g_players.emplace_back(prefix, std::move(player));
}

void sim_clear_players()
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    g_players.clear();
}

void sim_clear_script()
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    g_script.clear();
}

void sim_hook_command(const std::string &program, SimCommandHook hook)
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    for (auto &[p, h] : g_hooks) {
        if (p == program) {
            h = std::move(hook);
            return;
        }
    }
    g_hooks.emplace_back(program, std::move(hook));
}

void sim_clear_hooks()
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    g_hooks.clear();
}

std::vector<std::string> shell_words(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word)
                words.push_back(std::move(word));
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\'') {
            size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos)
                end = line.size();
            word.append(line.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            constexpr std::string_view kEscapable = "$`\"\\\n";  // what a backslash escapes in double quotes
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && kEscapable.find(line[i + 1]) != std::string_view::npos)
                    ++i;
                word += line[i];
            }
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (in_word)
        words.push_back(std::move(word));
    return words;
}

std::vector<std::string> sim_recorded_commands()
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    return {g_recorded.begin(), g_recorded.end()};
}

void sim_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    g_recorded.clear();
}
