#include "platform/command_runner.h"

#include "platform/files.h"
#include "tests/platform/scoped_path_root.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class CommandRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_command_backend(CommandBackend::real);
        sim_clear_script();
        sim_clear_recorded();
    }
    void TearDown() override
    {
        set_command_backend(CommandBackend::real);
        sim_clear_script();
        sim_clear_hooks();
        sim_clear_recorded();
    }
    ScopedPathRoot root;
};

// Values a request could carry that must stay one literal shell word.
const std::vector<std::string> kHostile = {
    "",
    "plain",
    "it's",
    "''",
    "a b  c",
    "$(touch pwned)",
    "`touch pwned`",
    "${HOME}$PATH",
    "x; touch pwned",
    "x && touch pwned || true",
    "line1\nline2\n",
    "\\'\\\"",
    "-n",
    "*",
    "a|b>c<d&",
};

TEST(ShellQuote, Table)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"it's", "'it'\\''s'"},
        {"'", "''\\'''"},
        {"$(reboot)", "'$(reboot)'"},
        {"`id`", "'`id`'"},
        {"a\nb", "'a\nb'"},
        {"a\"b\\c", "'a\"b\\c'"},
        {"$HOME", "'$HOME'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell_quote(c.in), c.out) << c.in;
}

TEST(ShellWords, GiveBackEveryQuotedWordAndSplitLikeAShell)
{
    for (const auto &v : kHostile)
        EXPECT_EQ(shell_words("prog " + shell_quote(v) + " -x"), (std::vector<std::string>{"prog", v, "-x"})) << v;
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  a \t b  ", {"a", "b"}},
        {"a 'b c' \"d $e \\\" f\" g\\ h", {"a", "b c", "d $e \" f", "g h"}},
        {"x'y'\"z\"", {"xyz"}},
        {"'' \"\"", {"", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell_words(c.line), c.words) << c.line;
}

TEST_F(CommandRunner, SimulatedHookPlaysItsProgramBeforeAnyScript)
{
    set_command_backend(CommandBackend::simulated);
    SimCommandReply scripted;
    scripted.output = "scripted";
    sim_script_command("'prog'", scripted);
    sim_script_command("other", scripted);
    std::vector<std::string> seen;
    sim_hook_command("prog", [&](const std::vector<std::string> &words) {
        seen = words;
        SimCommandReply r;
        r.exit_code = 3;
        r.output = "played";
        r.files = {{"/tmp/prog.out", "made"}};
        return r;
    });
    std::string out;
    EXPECT_EQ(run_argv({"prog", "a b", "it's"}, &out), 3);
    EXPECT_EQ(out, "played");
    EXPECT_EQ(seen, (std::vector<std::string>{"prog", "a b", "it's"}));
    EXPECT_EQ(read_file("/tmp/prog.out"), "made");
    EXPECT_EQ(run_command_output("other x", out), 0);
    EXPECT_EQ(out, "scripted");
    EXPECT_EQ(sim_recorded_commands(), (std::vector<std::string>{"'prog' 'a b' 'it'\\''s'", "other x"}));
    sim_clear_hooks();
    EXPECT_EQ(run_command_output("prog", out), 0);  // unhooked and unscripted: answers nothing
    EXPECT_EQ(out, "");
}

TEST_F(CommandRunner, DefaultBackendIsReal)
{
    EXPECT_EQ(command_backend(), CommandBackend::real);
}

TEST_F(CommandRunner, RealQuotedValueStaysOneLiteralArgument)
{
    for (const auto &v : kHostile) {
        std::string out;
        // Inside the root, so a "touch pwned" that ran would show there.
        std::string line = "cd " + shell_quote(root.dir()) + " && set -- " + shell_quote(v) +
                           "; printf '%s:%s' \"$#\" \"$1\"";
        int rc = run_command_output(line, out);
        EXPECT_EQ(rc, 0) << v;
        EXPECT_EQ(out, "1:" + v) << v;
    }
}

TEST_F(CommandRunner, RealExitStatusAndOutput)
{
    EXPECT_EQ(run_command("exit 3"), 3);
    EXPECT_EQ(run_command("true"), 0);
    std::string out = "stale";
    EXPECT_EQ(run_command_output("echo hello; echo to-stderr >&2", out), 0);
    EXPECT_EQ(out, "hello\n");
    EXPECT_EQ(run_command_output("printf 'a\\nb'; exit 7", out), 7);
    EXPECT_EQ(out, "a\nb");
}

TEST_F(CommandRunner, RealRefusesLinesWithNul)
{
    EXPECT_EQ(run_command(std::string("true\0; false", 12)), -1);
    EXPECT_EQ(run_argv({"printf", std::string("a\0b", 3)}), -1);
}

TEST_F(CommandRunner, RealArgvUsesNoShell)
{
    std::vector<std::string> argv = {"printf", "%s|"};
    argv.insert(argv.end(), kHostile.begin(), kHostile.end());
    std::string expected;
    for (const auto &v : kHostile)
        expected += v + "|";
    std::string out;
    EXPECT_EQ(run_argv(argv, &out), 0);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(run_argv({"sh", "-c", "exit 5"}), 5);
}

TEST_F(CommandRunner, RealBackgroundArgvUsesNoShellForItsWordsAndDoesNotWait)
{
    std::string go = root.path("/go"), out = root.path("/out");
    // The program waits for a file the test makes only after the call returned.
    std::string script = "while [ ! -e " + shell_quote(go) + " ]; do sleep 0.01; done; printf '%s|' \"$@\" > " +
                         shell_quote(out) + ".part && mv " + shell_quote(out) + ".part " + shell_quote(out);
    std::vector<std::string> argv = {"sh", "-c", script, "sh"};
    argv.insert(argv.end(), kHostile.begin(), kHostile.end());
    ASSERT_EQ(run_argv_background(argv), 0);
    ASSERT_TRUE(write_file_atomic("/go", ""));
    std::string expected;
    for (const auto &v : kHostile)
        expected += v + "|";
    wait_until([] { return file_exists("/out"); });
    EXPECT_EQ(read_file("/out").value_or("(none)"), expected);
    EXPECT_EQ(run_argv_background({}), -1);

    set_command_backend(CommandBackend::simulated);
    EXPECT_EQ(run_argv_background({"/pnp/bin/upgradeAgent", "?a=b c'd"}), 0);
    EXPECT_EQ(sim_recorded_commands(), std::vector<std::string>{"'/pnp/bin/upgradeAgent' '?a=b c'\\''d' &"});
}

TEST_F(CommandRunner, RealArgvFailures)
{
    EXPECT_EQ(run_argv({}), -1);
    EXPECT_EQ(run_argv({""}), -1);
    std::string out;
    EXPECT_EQ(run_argv({"/nonexistent/program-that-is-not-there"}, &out), -1);
    EXPECT_EQ(out, "");
}

TEST_F(CommandRunner, RealChildDoesNotInheritOpenDescriptors)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);  // no close-on-exec on purpose
    std::string out;
    std::string check = "test -e /proc/self/fd/" + std::to_string(sv[0]) + " && echo open || echo closed";
    EXPECT_EQ(run_command_output(check, out), 0);
    EXPECT_EQ(out, "closed\n");
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST_F(CommandRunner, SimulatedRecordsInOrderAndRunsNothing)
{
    set_command_backend(CommandBackend::simulated);
    std::string marker = root.path("/ran");
    EXPECT_EQ(run_command("network lan_restart &"), 0);
    EXPECT_EQ(run_command("touch " + marker), 0);
    std::string out = "stale";
    EXPECT_EQ(run_command_output("network dip_test 2>&1", out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(run_argv({"tar", "-xf", "/tmp/a b.tar", "it's"}), 0);

    std::vector<std::string> expected = {
        "network lan_restart &",
        "touch " + marker,
        "network dip_test 2>&1",
        "'tar' '-xf' '/tmp/a b.tar' 'it'\\''s'",
    };
    EXPECT_EQ(sim_recorded_commands(), expected);
    EXPECT_FALSE(file_exists("/ran"));

    auto log = read_file("/.sim/commands.log");
    ASSERT_TRUE(log.has_value());
    std::string lines;
    for (const auto &e : expected)
        lines += e + "\n";
    EXPECT_EQ(*log, lines);

    sim_clear_recorded();
    EXPECT_TRUE(sim_recorded_commands().empty());
}

TEST_F(CommandRunner, SimulatedLogKeepsOneCommandALine)
{
    set_command_backend(CommandBackend::simulated);
    run_command("echo a\necho b");
    EXPECT_EQ(sim_recorded_commands(), std::vector<std::string>{"echo a\necho b"});
    EXPECT_EQ(read_file("/.sim/commands.log").value_or(""), "echo a\\necho b\n");
}

TEST_F(CommandRunner, SimulatedScriptedReplies)
{
    set_command_backend(CommandBackend::simulated);
    SimCommandReply report;
    report.exit_code = 2;
    report.output = "report ready\n";
    report.files = {{"/tmp/selftest/report.txt", "ok\n"}, {"/tmp/out.pem", "PEM"}};
    sim_script_command("openssl req", report);
    SimCommandReply broad;
    broad.output = "broad";
    sim_script_command("openssl", broad);
    SimCommandReply narrow;
    narrow.output = "never";
    sim_script_command("openssl req -new", narrow);  // scripted later: the earlier prefix wins

    std::string out;
    EXPECT_EQ(run_command_output("openssl req -new -out /tmp/out.pem", out), 2);
    EXPECT_EQ(out, "report ready\n");
    EXPECT_EQ(read_file("/tmp/selftest/report.txt").value_or(""), "ok\n");
    EXPECT_EQ(read_file("/tmp/out.pem").value_or(""), "PEM");

    EXPECT_EQ(run_command_output("openssl x509", out), 0);
    EXPECT_EQ(out, "broad");
    EXPECT_EQ(run_command_output("mount /dev/sda1", out), 0);
    EXPECT_EQ(out, "");

    SimCommandReply argv_reply;
    argv_reply.exit_code = 9;
    argv_reply.output = "argv";
    sim_script_command("'iscsiadm' '-m'", argv_reply);
    EXPECT_EQ(run_argv({"iscsiadm", "-m", "discovery"}, &out), 9);
    EXPECT_EQ(out, "argv");

    SimCommandReply changed;
    changed.output = "changed";
    sim_script_command("openssl", changed);  // scripting a prefix again replaces its reply
    EXPECT_EQ(run_command_output("openssl x509", out), 0);
    EXPECT_EQ(out, "changed");

    sim_clear_script();
    EXPECT_EQ(run_command_output("openssl req -new", out), 0);
    EXPECT_EQ(out, "");
}

TEST_F(CommandRunner, SimulatedRepliesMatchedOnWordsAndSecretsMasked)
{
    set_command_backend(CommandBackend::simulated);
    sim_script_words("test_ap -a ftp -s 'my host'", {0, "Success\n", {}});
    sim_script_words("missing_tool", {-1, "never", {}});
    std::string out;
    WatchedRun how;
    how.secret_words = {4};
    EXPECT_EQ(run_argv_watched({"test_ap", "-a", "ftp", "-P", "pw", "-s", "my host"}, how, out), 0);
    EXPECT_EQ(out, "");  // "-P" stands before "-s": the leading words differ
    how.secret_words = {6};
    EXPECT_EQ(run_argv_watched({"test_ap", "-a", "ftp", "-s", "my host", "-P", "pw"}, how, out), 0);
    EXPECT_EQ(out, "Success\n");
    EXPECT_EQ(run_command_output("test_ap -a ftp -s \"my host\" -x", out), 0);
    EXPECT_EQ(out, "Success\n");
    EXPECT_EQ(run_argv({"missing_tool", "x"}, &out), -1);
    EXPECT_EQ(out, "");
    std::vector<std::string> recorded = sim_recorded_commands();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[1], "'test_ap' '-a' 'ftp' '-s' 'my host' '-P' '********'");
    EXPECT_EQ(read_file("/.sim/commands.log").value_or("").find("pw"), std::string::npos);
}

TEST_F(CommandRunner, RealWatchedRunKillsASilentProgramAndReadsErrorOutputWhenAsked)
{
    WatchedRun how;
    how.silence_ms = 300;
    std::string out;
    bool silenced = false;
    auto start = std::chrono::steady_clock::now();
    // The child's own child holds the pipe too: the whole group is ended.
    run_argv_watched({"sh", "-c", "echo first; sleep 30 & wait"}, how, out, &silenced);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(silenced);
    EXPECT_EQ(out, "first\n");

    how.silence_ms = 0;
    EXPECT_EQ(run_argv_watched({"sh", "-c", "echo out; echo err >&2; exit 3"}, how, out, &silenced), 3);
    EXPECT_FALSE(silenced);
    EXPECT_EQ(out, "out\n");
    how.with_stderr = true;
    EXPECT_EQ(run_argv_watched({"sh", "-c", "echo out; echo err >&2"}, how, out), 0);
    EXPECT_EQ(out, "out\nerr\n");
    EXPECT_EQ(run_argv_watched({"/nonexistent/tool"}, how, out), -1);
}

TEST_F(CommandRunner, ThreadsSimulatedRecordsEveryCommand)
{
    set_command_backend(CommandBackend::simulated);
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                run_command("cmd " + std::to_string(t) + " " + std::to_string(i));
        });
    }
    for (auto &th : threads)
        th.join();
    auto recorded = sim_recorded_commands();
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const auto &line : recorded) {
        int t = 0, i = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "cmd %d %d", &t, &i), 2);
        EXPECT_EQ(i, next[t]++) << "each thread's commands keep their order";
    }
    auto log = read_file("/.sim/commands.log").value_or("");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), kThreads * kEach);
}

}  // namespace
