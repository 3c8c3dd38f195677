#include "platform/command_runner.h"

#include "platform/files.h"
#include "platform/sim_log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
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
struct Script {
    std::string prefix;              // text prefix of the line, or the words' own text
    std::vector<std::string> words;  // matched on words when not empty
    SimCommandReply reply;
};
std::vector<Script> g_script;

bool script_matches(const Script &s, const std::string &line, const std::vector<std::string> &line_words)
{
    if (s.words.empty())
        return line.compare(0, s.prefix.size(), s.prefix) == 0;
    return line_words.size() >= s.words.size() && std::equal(s.words.begin(), s.words.end(), line_words.begin());
}
std::vector<std::pair<std::string, SimCommandHook>> g_hooks;

std::string parent_dir(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return {};
    return path.substr(0, slash);
}

std::vector<std::pair<std::string, SimCommandPlayer>> g_players;

// Answers a command line without running it; shown is the line as it may be recorded.
int sim_answer(const std::string &line, const std::string &shown, std::string *out)
{
    std::unique_lock<std::mutex> lock(g_sim_mutex);
    sim_record(g_recorded, shown);
    std::string logged = shown;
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
        std::vector<std::string> line_words = words.empty() ? shell_words(line) : words;
        for (const Script &s : g_script) {
            if (script_matches(s, line, line_words)) {
                reply = &s.reply;
                break;
            }
        }
    }
    if (!reply)
        return 0;
    if (reply->exit_code < 0)
        return -1;  // as a program that could not be started: no output, no files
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

int sim_run(const std::string &line, const std::string &shown, std::string *out)
{
    int code = sim_answer(line, shown, out);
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

// How a child is started: its standard output (and error output) on out_fd when that is set,
// and in a process group of its own when asked.
struct SpawnIo {
    int out_fd = -1;
    bool err_too = false;
    bool own_group = false;
};

// Starts argv (searching PATH when search is set); the child's pid, or -1.
pid_t spawn_child(const std::vector<std::string> &args, bool search, const SpawnIo &io)
{
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (io.out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, io.out_fd, STDOUT_FILENO);
    if (io.out_fd >= 0 && io.err_too)
        posix_spawn_file_actions_adddup2(&actions, io.out_fd, STDERR_FILENO);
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
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (io.own_group) {
        posix_spawnattr_setpgroup(&attr, 0);  // a kill of the group reaches whatever the program started
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    int rc = search ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                    : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int wait_child(pid_t pid)
{
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            return exit_status(status);
        if (errno != EINTR)
            return -1;
    }
}

// Starts argv (searching PATH when search is set), optionally capturing standard output.
int spawn_and_wait(const std::vector<std::string> &args, bool search, std::string *out)
{
    int pipe_fd[2] = {-1, -1};
    if (out) {
        out->clear();
        if (::pipe2(pipe_fd, O_CLOEXEC) != 0)
            return -1;
    }
    pid_t pid = spawn_child(args, search, {out ? pipe_fd[1] : -1, false, false});
    if (out)
        ::close(pipe_fd[1]);
    if (pid < 0) {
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
    return wait_child(pid);
}

// Starts argv in a process group of its own with its output on a pipe, reads it while it
// runs, and kills the group when it stays silent for how.silence_ms.
int spawn_watched(const std::vector<std::string> &args, const WatchedRun &how, std::string &out, bool &silenced)
{
    int pipe_fd[2] = {-1, -1};
    if (::pipe2(pipe_fd, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = spawn_child(args, true, {pipe_fd[1], how.with_stderr, true});
    ::close(pipe_fd[1]);
    if (pid < 0) {
        ::close(pipe_fd[0]);
        return -1;
    }
    char buf[4096];
    for (;;) {
        struct pollfd p = {pipe_fd[0], POLLIN, 0};
        int ready = ::poll(&p, 1, how.silence_ms > 0 ? how.silence_ms : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            silenced = true;
            ::kill(-pid, SIGKILL);
            break;
        }
        ssize_t n = ready < 0 ? -1 : ::read(pipe_fd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipe_fd[0]);
    return wait_child(pid);
}

int run_line(const std::string &line, std::string *out)
{
    if (g_backend.load() == CommandBackend::simulated)
        return sim_run(line, line, out);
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
        return sim_run(line, line, out);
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
        return sim_run(line + '&', line + '&', nullptr);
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

std::string shown_command(const std::vector<std::string> &argv, const std::vector<size_t> &secret_words)
{
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i)
            line += ' ';
        bool secret = std::find(secret_words.begin(), secret_words.end(), i) != secret_words.end();
        line += secret ? "'********'" : shell_quote(argv[i]);
    }
    return line;
}

int run_argv_watched(const std::vector<std::string> &argv, const WatchedRun &how, std::string &out, bool *silenced)
{
    out.clear();
    bool quiet = false;
    if (silenced)
        *silenced = false;
    if (argv.empty() || argv[0].empty())
        return -1;
    if (g_backend.load() == CommandBackend::simulated) {
        std::string line;
        for (const auto &word : argv)
            line += (line.empty() ? "" : " ") + shell_quote(word);
        return sim_run(line, shown_command(argv, how.secret_words), &out);
    }
    for (const auto &word : argv) {
        if (has_nul(word))
            return -1;  // exec would cut the argument short
    }
    int status = spawn_watched(argv, how, out, quiet);
    if (silenced)
        *silenced = quiet;
    return status;
}

void set_command_backend(CommandBackend backend)
{
    g_backend.store(backend);
}

CommandBackend command_backend()
{
    return g_backend.load();
}

namespace {
void add_script(Script script)
{
    std::lock_guard<std::mutex> lock(g_sim_mutex);
    for (Script &s : g_script) {
        if (s.prefix == script.prefix && s.words == script.words) {
            s.reply = std::move(script.reply);
            return;
        }
    }
    g_script.push_back(std::move(script));
}
}  // namespace

void sim_script_command(const std::string &prefix, const SimCommandReply &reply)
{
    add_script({prefix, {}, reply});
}

void sim_script_words(const std::string &leading_words, const SimCommandReply &reply)
{
    std::vector<std::string> words = shell_words(leading_words);
    if (words.empty())
        return;  // no words would match every command
    add_script({leading_words, std::move(words), reply});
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
