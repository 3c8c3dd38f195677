// The self-test tool (test.cgi, testd.cgi): one hardware or network test per request, named by
// the field "action". The dispatcher and the result rules of the test program are in
// self_test.cpp, the device tests in self_test_device.cpp, the network tests in
// self_test_network.cpp.
#pragma once
#include "camcgi/httpd.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
int test_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void test_cgi_out(const char *path, httpd_fd *conn);
}

namespace camcgi {

// What a test answers with (TestResultCode).
enum TestResultCode {
    kTestSuccess = 34,
    kTestConnectionError = 36,
    kTestCannotStart = 37,
    kTestFail = 69,
    kTestTimeout = 70,
    kTestLogin = 71,
    kTestDirectory = 72,
    kTestPermission = 73,
    kTestSmtp = 74,
    kTestAddressInUse = 75,
    kTestPortInUse = 76,
    kTestResolve = 77,
    kTestNotPermitted = 78,
    kTestIpFilter = 79,
    kTestFreeText = -1,
};

// A test program is killed and answered as one that decided nothing after this much silence.
inline constexpr int kTestProgramSilenceMs = 60000;

// A run of the test program: its words (never read by a shell), whether its error output is
// read too, and the words shown masked in logs (passwords).
struct TestCommand {
    std::vector<std::string> argv;
    bool with_stderr = false;
    std::vector<size_t> secret_words;
};

// The answer of the result rules to one stripped output line: decided (with the text and code
// for websAlert, or a line written as it is), or not.
struct TestLineAnswer {
    bool decided = false;
    bool echo = false;  // the line itself goes to the client, without websAlert
    std::string text;
    int code = 0;
};
TestLineAnswer test_line_answer(const std::string &line);

// Socket answers of the tests: the stream is flushed first, so the bytes keep their order.
void test_answer(FILE *stream, int fd, std::string_view text);
// A program's output as fgets reads it into a buffer of max + 1 bytes: pieces of at most max
// characters, a piece ending at each line feed (which is dropped).
std::vector<std::string> test_lines(std::string_view text, size_t max = 1023);
// Text without white space at either end.
std::string test_trimmed(std::string_view text);
// A request field, or fallback when it is missing.
std::string test_field(const char *name, const char *fallback = "");

int g_F_n_TestParseResult(FILE *stream, int fd, const TestCommand &command);
int g_F_n_TestDumpFile(int fd, const char *path);
int g_F_n_TestSipStatus(int fd);

// Device tests.
int g_F_n_TestAf(int fd, int count);
int g_F_n_TestSdpc();
int g_F_n_TestAdjustIris();
int g_F_n_TestIrisStatus(int fd);
int g_F_n_TestGetColorTemp(int fd);
int g_F_n_TestGetHist(int fd);
int g_F_n_TestGetIcrGain(int fd);
int g_F_n_TestLedOn();
int g_F_n_TestLedOff();
int g_F_n_TestLineIn();
int g_F_n_TestMicIn();
int g_F_n_TesHwReset(FILE *stream, int fd);
int g_F_n_QueryIOValue(int gpio);
int g_F_n_QueryPemuriEntryResetValue();
int g_F_n_TestAte(FILE *stream, int fd);
int g_F_n_TestBurnin(FILE *stream, int fd);
int g_F_n_TestLensCalibrate(FILE *stream, int fd);
int g_F_n_TestQueryLensCalibrate(FILE *stream, int fd);
int g_F_n_SwiperOn(FILE *stream, int fd);

// Network tests.
int g_F_n_TestDIP(FILE *stream);
int g_F_n_TestDIPS(FILE *stream);
int g_F_n_TestIP(FILE *stream);
int g_F_n_TesPublicIP(FILE *stream, int fd);
int g_F_n_TesAp(FILE *stream, int fd);
int g_F_n_TestIwConfig(const char *word, FILE *stream, int fd);
int g_F_n_TestSpook(FILE *stream, int fd);
int g_F_n_TestApInfo(const char *word, FILE *stream, int fd);
int g_F_n_TestSmtp(FILE *stream, int fd, const char *session_key);
int g_F_n_TestNtp(FILE *stream, int fd);
int g_F_n_TestTcp(FILE *stream, int fd);
int g_F_n_TestHttp(FILE *stream, int fd, const char *session_key);
int g_F_n_TestSamba(FILE *stream, int fd, const char *session_key);
int g_F_n_TestFtp(FILE *stream, int fd, const char *session_key);
int g_F_n_TestTcpPort(FILE *stream, int fd);
int g_F_n_TestUdpPort(FILE *stream, int fd);
int g_F_n_TestIPv6Info(FILE *stream, int fd);
int g_F_n_TestGb28181(FILE *stream, int fd);
int g_F_n_TestNetworkShare(FILE *stream, int fd);
// A JPEG of video profile profile in a file of our own: its system path, or empty when none came.
std::string g_F_s_GetTestSnapshot(int profile);
}  // namespace camcgi
