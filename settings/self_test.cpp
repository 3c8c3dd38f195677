// The self-test tool's dispatcher, the result rules of the test program and the file dumps.
#include "settings/self_test.h"

#include "core/login_sessions.h"
#include "camera/exposure.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/path_root.h"
#include "platform/syslog.h"
#include "platform/text_match.h"
#include "platform/timed_io.h"
#include "platform/web_alert.h"
#include "settings/set_buffers.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace camcgi {

namespace {
constexpr int kWriteTimeoutMs = 1000;
constexpr size_t kGroupMax = 1023;
constexpr size_t kWrongActionMax = 511;

// What a test gets from the request.
struct TestRequest {
    FILE *stream;
    int fd;
    const char *word;  // the action as sent
    const char *key;   // the session key, empty outside testd.cgi
};

enum class Case { any, exact };

struct TestAction {
    const char *word;
    Case match;
    void (*run)(const TestRequest &r);
};

// In the order the words are compared; the first that matches runs.
const TestAction kActions[] = {
    {"sip_status", Case::any, [](const TestRequest &r) { g_F_n_TestSipStatus(r.fd); }},
    {"dump_file", Case::any, [](const TestRequest &r) { g_F_n_TestDumpFile(r.fd, test_field("file").c_str()); }},
    {"af", Case::any, [](const TestRequest &r) { g_F_n_TestAf(r.fd, std::atoi(test_field("count", "1").c_str())); }},
    {"sdpc", Case::any, [](const TestRequest &) { g_F_n_TestSdpc(); }},
    {"adjustiris", Case::any, [](const TestRequest &) { g_F_n_TestAdjustIris(); }},
    {"get_iris_status", Case::any, [](const TestRequest &r) { g_F_n_TestIrisStatus(r.fd); }},
    {"get_color_temp", Case::any, [](const TestRequest &r) { g_F_n_TestGetColorTemp(r.fd); }},
    {"get_hist", Case::any, [](const TestRequest &r) { g_F_n_TestGetHist(r.fd); }},
    {"get_icr_gain", Case::any, [](const TestRequest &r) { g_F_n_TestGetIcrGain(r.fd); }},
    {"ledon", Case::any, [](const TestRequest &) { g_F_n_TestLedOn(); }},
    {"ledoff", Case::any, [](const TestRequest &) { g_F_n_TestLedOff(); }},
    {"icron", Case::any, [](const TestRequest &) { trigger_icr("night"); }},
    {"icroff", Case::any, [](const TestRequest &) { trigger_icr("day"); }},
    {"irison", Case::any, [](const TestRequest &r) { g_F_n_IrisControlEnable(r.word); }},
    {"irisoff", Case::exact, [](const TestRequest &r) { g_F_n_IrisControlEnable(r.word); }},
    {"dcirison", Case::any, [](const TestRequest &r) { g_F_n_IrisControlEnable(r.word); }},
    {"dcirisoff", Case::exact, [](const TestRequest &r) { g_F_n_IrisControlEnable(r.word); }},
    {"pirison", Case::any, [](const TestRequest &r) { g_F_n_IrisControlEnable(r.word); }},
    {"pirisoff", Case::exact, [](const TestRequest &r) { g_F_n_IrisControlEnable(r.word); }},
    {"imgctrlon", Case::any, [](const TestRequest &) { trigger_imgctrl("bw"); }},
    {"imgctrloff", Case::any, [](const TestRequest &) { trigger_imgctrl("color"); }},
    {"iron", Case::any, [](const TestRequest &) { trigger_ir("on"); }},
    {"iroff", Case::any, [](const TestRequest &) { trigger_ir("off"); }},
    {"line-in", Case::any, [](const TestRequest &) { g_F_n_TestLineIn(); }},
    {"mic-in", Case::any, [](const TestRequest &) { g_F_n_TestMicIn(); }},
    {"dip", Case::any, [](const TestRequest &r) { g_F_n_TestDIP(r.stream); }},
    {"dips", Case::any, [](const TestRequest &r) { g_F_n_TestDIPS(r.stream); }},
    {"ip", Case::any, [](const TestRequest &r) { g_F_n_TestIP(r.stream); }},
    {"pubip", Case::any, [](const TestRequest &r) { g_F_n_TesPublicIP(r.stream, r.fd); }},
    {"ap", Case::any, [](const TestRequest &r) { g_F_n_TesAp(r.stream, r.fd); }},
    {"queryhwreset", Case::any, [](const TestRequest &r) { g_F_n_TesHwReset(r.stream, r.fd); }},
    {"iwconfig ath0", Case::any, [](const TestRequest &r) { g_F_n_TestIwConfig(r.word, r.stream, r.fd); }},
    {"ifconfig ath0", Case::exact, [](const TestRequest &r) { g_F_n_TestIwConfig(r.word, r.stream, r.fd); }},
    {"check_spook", Case::any, [](const TestRequest &r) { g_F_n_TestSpook(r.stream, r.fd); }},
    {"get_ap_info", Case::any, [](const TestRequest &r) { g_F_n_TestApInfo(r.word, r.stream, r.fd); }},
    {"ap_info", Case::exact, [](const TestRequest &r) { g_F_n_TestApInfo(r.word, r.stream, r.fd); }},
    {"smtp", Case::any, [](const TestRequest &r) { g_F_n_TestSmtp(r.stream, r.fd, r.key); }},
    {"ntp", Case::any, [](const TestRequest &r) { g_F_n_TestNtp(r.stream, r.fd); }},
    {"tcp", Case::any, [](const TestRequest &r) { g_F_n_TestTcp(r.stream, r.fd); }},
    {"http", Case::any, [](const TestRequest &r) { g_F_n_TestHttp(r.stream, r.fd, r.key); }},
    {"samba", Case::any, [](const TestRequest &r) { g_F_n_TestSamba(r.stream, r.fd, r.key); }},
    {"ftp", Case::any, [](const TestRequest &r) { g_F_n_TestFtp(r.stream, r.fd, r.key); }},
    {"tcpport", Case::any, [](const TestRequest &r) { g_F_n_TestTcpPort(r.stream, r.fd); }},
    {"udpport", Case::any, [](const TestRequest &r) { g_F_n_TestUdpPort(r.stream, r.fd); }},
    {"atetesting", Case::any, [](const TestRequest &r) { g_F_n_TestAte(r.stream, r.fd); }},
    {"open_videoout", Case::any, [](const TestRequest &) { test_videoout(1); }},
    {"close_videoout", Case::any, [](const TestRequest &) { test_videoout(0); }},
    {"burnin", Case::any, [](const TestRequest &r) { g_F_n_TestBurnin(r.stream, r.fd); }},
    {"ipv6_info", Case::any, [](const TestRequest &r) { g_F_n_TestIPv6Info(r.stream, r.fd); }},
    {"restart_GB28181", Case::any, [](const TestRequest &r) { g_F_n_TestGb28181(r.stream, r.fd); }},
    {"lens_calibrate", Case::any, [](const TestRequest &r) { g_F_n_TestLensCalibrate(r.stream, r.fd); }},
    {"query_lens_calibrate", Case::any, [](const TestRequest &r) { g_F_n_TestQueryLensCalibrate(r.stream, r.fd); }},
    {"swiperon", Case::any, [](const TestRequest &r) { g_F_n_SwiperOn(r.stream, r.fd); }},
    {"networkshare", Case::any, [](const TestRequest &r) { g_F_n_TestNetworkShare(r.stream, r.fd); }},
};

const TestAction *find_action(const char *word)
{
    for (const TestAction &a : kActions) {
        bool same = a.match == Case::exact ? std::strcmp(a.word, word) == 0 : strcasecmp(a.word, word) == 0;
        if (same)
            return &a;
    }
    return nullptr;
}

enum class Answer { alert, same_text, echo, error_group, success };

// One result rule: the line holds one of the texts (and also `also`), or matches the regex.
struct ResultRule {
    std::vector<const char *> any;
    const char *also;
    Answer answer;
    const char *text;  // the answer's text, when it is not the line's own
    int code;
};

// In the order they are tried on each line; the first that holds decides.
const ResultRule kResultRules[] = {
    {{"Unknown error"}, nullptr, Answer::alert, "Test fail", kTestFail},
    {{"send_http_message fail"}, nullptr, Answer::alert, "Test fail", kTestFail},
    {{"Connection timeout", "Error connecting"}, nullptr, Answer::alert, "Connection timeout", kTestTimeout},
    {{"Login or password incorrect", "NT_STATUS_LOGON_FAILURE", "Authentication Fail", "Login incorrect"}, nullptr,
     Answer::alert, "Login or password incorrect", kTestLogin},
    {{"directory not found", "NT_STATUS_BAD_NETWORK_NAME", "NT_STATUS_OBJECT_NAME_NOT_FOUND"}, nullptr, Answer::alert,
     "Directory not found", kTestDirectory},
    {{"Permission denied", "NT_STATUS_ACCESS_DENIED"}, nullptr, Answer::alert, "Permission denied", kTestPermission},
    {{"Unable to connect"}, nullptr, Answer::alert, "Error : Connection Error!", kTestConnectionError},
    {{"Connect to SMTP server fail"}, nullptr, Answer::same_text, nullptr, kTestSmtp},
    {{"This address is in use"}, nullptr, Answer::same_text, nullptr, kTestAddressInUse},
    {{"port"}, "is be used", Answer::alert, "The port is be used", kTestPortInUse},
    {{"Unable to resolve host"}, nullptr, Answer::same_text, nullptr, kTestResolve},
    {{"Operation not permitted"}, nullptr, Answer::same_text, nullptr, kTestNotPermitted},
    {{"IP Address:"}, nullptr, Answer::echo, nullptr, 0},
    {{"IP Filter didn't allow you to test the IP address"}, nullptr, Answer::same_text, nullptr, kTestIpFilter},
    {{"(Error[ :]{1,5}.{1,100})"}, nullptr, Answer::error_group, nullptr, kTestFreeText},
    {{"(Success.{0,30})"}, nullptr, Answer::success, "Success", kTestSuccess},
};

bool rule_holds(const ResultRule &rule, const std::string &line, std::string &matched, std::string &group)
{
    if (rule.answer == Answer::error_group || rule.answer == Answer::success) {
        regmatch_t m[2];
        if (regmatch(line.c_str(), rule.any[0], m, 2) != 1 || m[1].rm_so < 0)
            return false;
        group = line.substr(static_cast<size_t>(m[1].rm_so), static_cast<size_t>(m[1].rm_eo - m[1].rm_so));
        return true;
    }
    if (rule.also && line.find(rule.also) == std::string::npos)
        return false;
    for (const char *text : rule.any) {
        if (line.find(text) != std::string::npos) {
            matched = text;
            return true;
        }
    }
    return false;
}

}  // namespace

TestLineAnswer test_line_answer(const std::string &line)
{
    for (const ResultRule &rule : kResultRules) {
        std::string matched, group;
        if (!rule_holds(rule, line, matched, group))
            continue;
        switch (rule.answer) {
        case Answer::alert: return {true, false, rule.text, rule.code};
        case Answer::same_text: return {true, false, matched, rule.code};
        case Answer::echo: return {true, true, line, 0};
        case Answer::error_group: return {true, false, group.substr(0, kGroupMax), rule.code};
        case Answer::success: return {true, false, rule.text, rule.code};
        }
    }
    return {};
}

std::vector<std::string> test_lines(std::string_view text, size_t max)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        size_t line = nl == std::string_view::npos ? text.size() : nl;
        size_t take = std::min(line, max);
        lines.emplace_back(text.substr(0, take));
        text.remove_prefix(take == line && nl != std::string_view::npos ? take + 1 : take);
    }
    return lines;
}

std::string test_trimmed(std::string_view text)
{
    const char *blank = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blank);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(blank) - first + 1));
}

void test_answer(FILE *stream, int fd, std::string_view text)
{
    if (stream)
        fflush(stream);
    if (!text.empty())
        write_with_timeout(fd, text.data(), static_cast<int>(text.size()), kWriteTimeoutMs);
}

std::string test_field(const char *name, const char *fallback)
{
    const char *v = get_cgi(name);
    return v ? v : fallback;
}

int g_F_n_TestParseResult(FILE *stream, int, const TestCommand &command)
{
    std::string shown = shown_command(command.argv, command.secret_words);
    sys_log(LOG_DEBUG, "self-test: %s", shown.c_str());
    WatchedRun how{kTestProgramSilenceMs, command.with_stderr, command.secret_words};
    std::string out;
    bool silenced = false;
    if (run_argv_watched(command.argv, how, out, &silenced) < 0) {
        websAlert(stream, "Test function fail", kTestCannotStart);
        return -1;
    }
    if (silenced)
        sys_log(LOG_ERR, "self-test: %s printed nothing for %d s and was stopped", command.argv[0].c_str(),
                kTestProgramSilenceMs / 1000);
    for (const std::string &raw : test_lines(out)) {
        std::string line = test_trimmed(raw);
        sys_log(LOG_ERR, "%s", line.c_str());
        TestLineAnswer a = test_line_answer(line);
        if (!a.decided)
            continue;
        if (a.code == kTestFail && line.find("Unknown error") != std::string::npos)
            sys_log(LOG_ERR, "Error : Unknown error!");
        if (a.echo) {
            sys_log(LOG_ERR, "%s", line.c_str());
            if (stream) {
                fputs(line.c_str(), stream);
                fflush(stream);
            }
        } else {
            websAlert(stream, a.text.c_str(), a.code);
        }
        return 0;  // the rest of the output decides nothing
    }
    websAlert(stream, "Error : Connection Error!", kTestConnectionError);
    return 0;
}

namespace {
const char *const kDumpDirs[] = {"/tmp", "/var/log"};

// The real path of a system path under the root, or empty.
std::string real_path(const std::string &system_path)
{
    char buf[PATH_MAX];
    return ::realpath(root_path(system_path).c_str(), buf) ? std::string(buf) : std::string();
}

// A file the dump may show: inside one of kDumpDirs, by its name and by where it really lies.
bool dump_allowed(const std::string &name)
{
    for (unsigned char c : name)
        if (c < 0x20)
            return false;
    if (name.find("/../") != std::string::npos || name.ends_with("/.."))
        return false;
    for (const char *dir : kDumpDirs) {
        std::string prefix = std::string(dir) + "/";
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size())
            continue;
        std::string real = real_path(name), tree = real_path(dir);
        return !real.empty() && !tree.empty() && real.rfind(tree + "/", 0) == 0;
    }
    return false;
}
}  // namespace

int g_F_n_TestDumpFile(int fd, const char *path)
{
    std::string name = path ? path : "";
    // Only the camera's logs and temporary files are shown, never the settings or its keys.
    int file = dump_allowed(name) ? ::open(root_path(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (file < 0) {
        std::string reply = "No file " + name + "\n";
        write_with_timeout(fd, reply.data(), static_cast<int>(reply.size()), kWriteTimeoutMs);
        return -1;
    }
    char block[512];
    for (;;) {
        ssize_t n = ::read(file, block, sizeof block);
        if (n <= 0)
            break;
        write_with_timeout(fd, block, static_cast<int>(n), kWriteTimeoutMs);
    }
    ::close(file);
    return 0;
}

int g_F_n_TestSipStatus(int fd)
{
    return g_F_n_TestDumpFile(fd, "/tmp/sip.log");
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int test_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    sys_log(LOG_DEBUG, "test_cgi_in (url = %s)", masked_url(url).c_str());
    return cgi_in(method, url, conn, content_length, url && std::strstr(url, "testd.cgi") ? "testd.cgi" : "test.cgi");
}

extern "C" void test_cgi_out(const char *, httpd_fd *conn)
{
    if (!conn) {
        init_cgi(nullptr);
        return;
    }
    char key[64] = "";
    if (std::strstr(conn->url, "testd.cgi?") && !g_F_s_GetPrivateKeyByCookie(conn->uid, key))
        key[0] = '\0';
    std::string word = test_field("action");
    if (const TestAction *action = find_action(word.c_str())) {
        action->run({conn->stream, conn->fd, word.c_str(), key});
    } else {
        std::string reply = ("Wrong Action :" + word).substr(0, kWrongActionMax);
        test_answer(conn->stream, conn->fd, reply);
    }
    explicit_bzero(key, sizeof key);
    init_cgi(nullptr);
}
