// A real browser loads the home page from camcgi-host: headless Chromium renders it, runs its
// scripts and dumps the resulting DOM.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::optional<std::string> find_on_path(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

struct BrowserRun {
    int status = -1;  // exit status, or -1 when it had to be killed
    std::string dom;
    std::string log;
};

// Runs the browser with its output in files; it is killed when it takes longer than timeout_s.
BrowserRun dump_dom(const std::string &chromium, const std::string &url, const TempRoot &work, int timeout_s = 90,
                    std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + work.path("/profile"),
                                     "--enable-logging=stderr",
                                     "--v=0"};
    if (geteuid() == 0)
        args.push_back("--no-sandbox");  // Chromium's sandbox refuses to run as root
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("--dump-dom");
    args.push_back(url);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string out_file = work.path("/dom.html"), err_file = work.path("/browser.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, chromium.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    BrowserRun run;
    if (rc != 0) {
        run.log = std::string("cannot start ") + chromium + ": " + strerror(rc);
        return run;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (r < 0 && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(20000);
    }
    run.dom = file_text(out_file);
    run.log = file_text(err_file);
    return run;
}

// Lines the browser logged for the page's console that report a script error.
std::string script_errors(const std::string &log)
{
    std::stringstream lines(log);
    std::string line, errors;
    while (std::getline(lines, line))
        if (line.find(":CONSOLE") != std::string::npos && line.find("Uncaught") != std::string::npos)
            errors += line + "\n";
    return errors;
}

TEST(Browser, HomePageRendersAndItsScriptsRun)
{
    std::optional<std::string> chromium = find_on_path("chromium");
    if (!chromium)
        GTEST_SKIP() << "chromium is not on PATH (Debian package chromium, installed by scripts/setup)";
    HostProcess host;
    ASSERT_TRUE(host.started()) << host.error();
    TempRoot work;
    BrowserRun run = dump_dom(*chromium, "http://127.0.0.1:" + std::to_string(host.port()) + "/index.asp", work);
    ASSERT_EQ(run.status, 0) << run.log;
    // Server-side text: the expanded template reached the browser.
    EXPECT_NE(run.dom.find("<h1 id=\"heading\">Network camera</h1>"), std::string::npos)
        << "the host serves no home page from the page tree (web root linked, create_www run?)\n"
        << run.dom;
    // Text the page's own script writes: it ran, to its end.
    EXPECT_NE(run.dom.find("<p id=\"status\">Ready</p>"), std::string::npos) << run.dom;
    EXPECT_TRUE(run.dom.find("<td id=\"lan\">connected</td>") != std::string::npos ||
                run.dom.find("<td id=\"lan\">not connected</td>") != std::string::npos)
        << run.dom;
    EXPECT_EQ(script_errors(run.log), "");
}

TEST(Browser, TheLiveViewDecodesAPictureOfVideoMjpg)
{
    std::optional<std::string> chromium = find_on_path("chromium");
    if (!chromium)
        GTEST_SKIP() << "chromium is not on PATH (Debian package chromium, installed by scripts/setup)";
    HostProcess host;
    ASSERT_TRUE(host.started()) << host.error();
    TempRoot work;
    // The page is dumped once its load event has fired, which for the stream's image is when its
    // first picture was decoded; the page then shows that picture's size.
    std::string url = "http://admin:admin@127.0.0.1:" + std::to_string(host.port()) + "/asp/view.asp";
    BrowserRun run = dump_dom(*chromium, url, work, 90, {"--virtual-time-budget=20000"});
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.dom.find("<img id=\"live\" src=\"/video.mjpg\""), std::string::npos) << run.dom;
    EXPECT_NE(run.dom.find("<span id=\"size\">640x480</span>"), std::string::npos)
        << "the browser decoded no picture of the stream at its profile's size\n"
        << run.dom;
    EXPECT_EQ(script_errors(run.log), "");
}

// The second flavour's login page in a real browser: a page of the test's own (in the served
// tree, same origin) fills the login form in a frame and submits it; the page logs in with the
// Kirop exchange and opens the live view, whose signed requests read the session's group and
// a snapshot the browser decodes.
TEST(Browser, TheSecondFlavoursLoginPageLogsInAndTheLiveViewShowsAPicture)
{
    std::optional<std::string> chromium = find_on_path("chromium");
    if (!chromium)
        GTEST_SKIP() << "chromium is not on PATH (Debian package chromium, installed by scripts/setup)";
    HostProcess host({"--product", "BK3110"});
    ASSERT_TRUE(host.started()) << host.error();
    // A first answer comes once the page tree is built, so the test's page then stays.
    ASSERT_TRUE(http_exchange(host.port(), http_get("/index-2.asp")));
    std::ofstream(host.root().path("/tmp/www/index.asp")) << R"(<!DOCTYPE html>
<html><body><p id="state">waiting</p>
<iframe id="frame" src="/" width="800" height="600"></iframe>
<script>
var frame = document.getElementById("frame"), state = document.getElementById("state"), submitted = false;
frame.onload = function () {
    var page = frame.contentDocument;
    if (!submitted && page.getElementById("login")) {
        submitted = true;
        page.getElementById("username").value = "admin";
        page.getElementById("password").value = "admin";
        page.getElementById("submit").click();
        return;
    }
    if (!page.getElementById("live")) {
        state.textContent = "not the live view: " + page.location.pathname;
        return;
    }
    (function poll() {
        var group = page.getElementById("group").textContent, size = page.getElementById("size").textContent;
        if (group && size)
            state.textContent = "group " + group + ", picture " + size;
        else
            setTimeout(poll, 100);
    })();
};
</script></body></html>
)";
    TempRoot work;
    std::string url = "http://127.0.0.1:" + std::to_string(host.port()) + "/index.asp";
    BrowserRun run = dump_dom(*chromium, url, work, 90, {"--virtual-time-budget=20000"});
    ASSERT_EQ(run.status, 0) << run.log;
    // The state line names the picture's size once the browser decoded it: "<w>x<h>".
    const std::string want = "<p id=\"state\">group admin, picture ";
    size_t at = run.dom.find(want);
    std::string size = at == std::string::npos ? "" : run.dom.substr(at + want.size(), run.dom.find('<', at + want.size()) - at - want.size());
    EXPECT_TRUE(size.find('x') != std::string::npos && size.find_first_not_of("0123456789x") == std::string::npos &&
                size.front() != 'x' && size.back() != 'x')
        << "the login page did not lead to a logged-in live view showing a picture\n"
        << run.dom << "\n"
        << run.log;
    EXPECT_EQ(script_errors(run.log), "");
}

}  // namespace
