// The one way the system starts other programs. Outside input is quoted with shell_quote
// or passed as separate arguments to run_argv, which uses no shell.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

std::string shell_quote(std::string_view word);

int run_command(const std::string &line);                          // exit status, -1 when it could not run
int run_command_output(const std::string &line, std::string &out); // captures standard output
int run_argv(const std::vector<std::string> &argv, std::string *out = nullptr);
// Starts argv in the background without a shell reading its words, and does not wait for it:
// 0 when it was started. The simulated backend records it as its quoted words and " &".
int run_argv_background(const std::vector<std::string> &argv);

enum class CommandBackend { real, simulated };
void set_command_backend(CommandBackend backend);
CommandBackend command_backend();

// Simulated backend: nothing runs. Each command line is recorded in order (and appended to
// <root>/.sim/commands.log); the answer comes from the first scripted prefix that matches.
struct SimCommandReply {
    int exit_code = 0;
    std::string output;
    std::vector<std::pair<std::string, std::string>> files;  // system path, content written by the command
};
void sim_script_command(const std::string &prefix, const SimCommandReply &reply);
// A player of one of the camera's programs: called with every recorded line that starts with
// prefix, after its scripted answer, on the caller's thread and outside the runner's lock.
using SimCommandPlayer = std::function<void(const std::string &line)>;
void sim_play_command(const std::string &prefix, SimCommandPlayer player);
void sim_clear_players();
void sim_clear_script();
// A program of the simulated camera: answers every line whose first shell word is its name,
// given the line's words; it may act on files under the root. Hooks come before the script.
using SimCommandHook = std::function<SimCommandReply(const std::vector<std::string> &words)>;
void sim_hook_command(const std::string &program, SimCommandHook hook);
void sim_clear_hooks();
// The words a POSIX shell makes of line (blanks, quotes, backslashes); operators are not split off.
std::vector<std::string> shell_words(std::string_view line);
std::vector<std::string> sim_recorded_commands();
void sim_clear_recorded();
