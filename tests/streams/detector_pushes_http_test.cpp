// The detector, I/O and trigger CGIs through camcgi-host on the simulated camera, with the
// detectors played through its event-data files.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/stream_reader.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";

void write_event_file(const TempRoot &root, const char *name, const std::string &text)
{
    std::filesystem::create_directories(root.path("/.sim/eventdata"));
    std::string path = root.path(std::string("/.sim/eventdata/") + name);
    std::ofstream(path + ".new") << text;
    std::filesystem::rename(path + ".new", path);
}

std::vector<std::string> settings(std::vector<std::string> extra)
{
    std::vector<std::string> args;
    for (const std::string &s : extra) {
        args.push_back("--set");
        args.push_back(s);
    }
    return args;
}

std::optional<HttpResponse> get(const HostProcess &host, const std::string &target, bool credentials = true)
{
    return http_exchange(host.port(), http_get(target, credentials ? kAdmin : ""));
}

const std::string kMotionHead =
    "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\nConnection: close\r\n"
    "Content-Type: multipart/x-mixed-replace;boundary=ipcammdb\r\n\r\n--ipcammdb\r\nContent-Type: text/plain\r\n\r\n";

TEST(DetectorPushesHttp, MotionPartsListTheChosenWindowsInOrderAfterTheFullHead)
{
    HostProcess host(settings({"Properties.Motion.Motion=yes", "Properties.DynamicParam.MaxMotion=4"}));
    ASSERT_TRUE(host.started()) << host.error();
    write_event_file(host.root(), "motion", "10 50\n20 60\n30 70\n40 80\n");
    StreamReader r(host.port());
    ASSERT_TRUE(r.get("/motion.cgi?group=3,1"));
    ASSERT_TRUE(r.read_until("--ipcammdb\r\nContent-Type: text/plain\r\n\r\ngroup", kMotionHead.size()));
    const std::string lines = "group=1;level=20;threshold=60;\r\ngroup=3;level=40;threshold=80;\r\n";
    EXPECT_EQ(r.data().substr(0, kMotionHead.size() + lines.size()), kMotionHead + lines);
    EXPECT_EQ(r.data().substr(kMotionHead.size() + lines.size(), 43),
              std::string("--ipcammdb\r\nContent-Type: text/plain\r\n\r\n") + lines.substr(0, 3));
}

std::string push_head(const std::string &boundary)
{
    std::string head = kMotionHead;
    for (size_t at; (at = head.find("ipcammdb")) != std::string::npos;)
        head.replace(at, 8, boundary);
    return head;
}

TEST(DetectorPushesHttp, AudioDetectionAndEventDetectionStreamTheirLinesAfterTheirFullHeads)
{
    HostProcess host(settings({"Properties.Motion.Motion=yes", "Properties.DynamicParam.MaxMotion=2",
                               "Properties.Audio.Audio=yes", "Properties.Audio.Detection=yes",
                               "Properties.Tampering.CameraTampering=yes", "Input.NbrOfInputs=2",
                               "Output.NbrOfOutputs=1", "Properties.PIR.PIR=no"}));
    ASSERT_TRUE(host.started()) << host.error();
    write_event_file(host.root(), "motion", "10 50\n20 60\n");
    write_event_file(host.root(), "audio", "30 40\n");
    write_event_file(host.root(), "tampering", "1\n");
    write_event_file(host.root(), "inputs", "2\n");
    write_event_file(host.root(), "outputs", "1\n");
    struct Case {
        const char *path, *boundary, *lines;
    } cases[] = {
        {"/audiodetection.cgi", "ipcamaddb", "level=30;threshold=40;\r\n"},
        {"/eventdetectiondata.cgi", "ipcameddb",
         "Motion:group=0;level=10;threshold=50;\r\nMotion:group=1;level=20;threshold=60;\r\n"
         "ADetection:level=30;threshold=40;\r\nCTampering:status=1\r\nInput:input0=0\r\nInput:input1=1\r\n"
         "Output:output0=1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        StreamReader r(host.port());
        ASSERT_TRUE(r.get(c.path));
        const std::string head = push_head(c.boundary);
        ASSERT_TRUE(r.read_at_least(head.size()));
        EXPECT_EQ(r.data().substr(0, head.size()), head);
        // Later parts carry the boundary alone; the summary's first may precede some readings.
        const std::string part = std::string("--") + c.boundary + "\r\nContent-Type: text/plain\r\n\r\n" + c.lines;
        EXPECT_TRUE(r.read_until(part + "--" + c.boundary + "\r\n", head.find(std::string("--") + c.boundary)));
    }
}

TEST(DetectorPushesHttp, GatesAnswerABare204AndTheBusyPage)
{
    HostProcess host(settings({"Properties.Motion.Motion=no", "Properties.Audio.Audio=yes",
                               "Properties.Audio.Detection=no", "Properties.Tampering.CameraTampering=no"}));
    ASSERT_TRUE(host.started()) << host.error();
    for (const char *path : {"/motion.cgi", "/modata.cgi", "/audiodetection.cgi", "/cameratamperingdata.cgi",
                             "/vmd.cgi", "/facedetection.cgi", "/crosslinedetection.cgi", "/objdetectiondata.cgi"}) {
        SCOPED_TRACE(path);
        auto r = get(host, path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 204);
    }
    auto busy = get(host, "/eventhtmldata.cgi?type=facedetection");
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 200);
    EXPECT_NE(busy->body.find("<html"), std::string::npos);
    auto unknown = get(host, "/eventhtmldata.cgi?type=nothing");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 204);
    auto anonymous = get(host, "/eventhtmldata.cgi?type=motion", false);
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 401);
}

TEST(DetectorPushesHttp, EventHtmlIsTheHeadThePageThenOneChunkPerUpdate)
{
    HostProcess host(settings({"Properties.Motion.Motion=yes", "Properties.DynamicParam.MaxMotion=3"}));
    ASSERT_TRUE(host.started()) << host.error();
    write_event_file(host.root(), "motion", "1 2\n3 4\n5 6\n");
    StreamReader r(host.port());
    ASSERT_TRUE(r.get("/eventhtmldata.cgi?type=Motion&group=0,2"));
    const std::string text = "<script type='text/javascript'>window.parent.update(0, 1, 2);</script>\r\n"
                             "<script type='text/javascript'>window.parent.update(2, 5, 6);</script>\r\n";
    char size[16];
    std::snprintf(size, sizeof size, "%X\r\n", static_cast<unsigned>(text.size()));
    const std::string chunk = size + text + "\r\n";
    ASSERT_TRUE(r.read_at_least(119 + 2 + 963 + 2 * chunk.size()));
    EXPECT_EQ(r.data().substr(0, 36), "HTTP/1.1 200 OK\r\nServer: httpd\r\nCach");
    EXPECT_EQ(r.data().substr(119, 2), "\r\n");
    EXPECT_EQ(r.data().substr(121 + 963 - 24, 24), "-->\r\n</head>\r\n<body>\r\n\r\n");
    EXPECT_EQ(r.data().substr(121 + 963, chunk.size()), chunk);
    EXPECT_EQ(r.data().substr(121 + 963 + chunk.size(), chunk.size()), chunk);
}

TEST(DetectorPushesHttp, IoOnceModesAnswerAfterTheHeadThenCloseAndMonitorsStream)
{
    HostProcess host(settings({"Input.NbrOfInputs=2", "Output.NbrOfOutputs=1", "Properties.PIR.PIR=no"}));
    ASSERT_TRUE(host.started()) << host.error();
    write_event_file(host.root(), "inputs", "2\n");
    write_event_file(host.root(), "outputs", "1\n");
    ASSERT_TRUE(wait_until([&] {
        auto r = get(host, "/input.cgi?check=0,1,2,3");
        return r && r->body == "input0=0\r\ninput1=0\r\ninput2=1\r\n";
    }));
    auto out = get(host, "/output.cgi?checkactive=1");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->header("Content-Type").value_or(""), "text/plain");
    EXPECT_EQ(out->body, "output1=active\r\n");

    StreamReader monitor(host.port());
    ASSERT_TRUE(monitor.get("/input.cgi?monitor=1,2"));
    const std::string head = "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nConnection: close\r\n"
                             "Content-Type: multipart/x-mixed-replace; boundary=ioboundary\r\n\r\n"
                             "--ioboundary\r\nContent-Type: text/plain\r\n\r\nIO1=L\r\nIO2=H\r\n";
    ASSERT_TRUE(monitor.read_until(head));
    EXPECT_NE(monitor.data().find(head), std::string::npos);

    // Five monitors hold every channel: a sixth client gets the dispatcher's head only.
    std::vector<std::unique_ptr<StreamReader>> more;
    for (int i = 0; i < 4; ++i) {
        more.push_back(std::make_unique<StreamReader>(host.port()));
        ASSERT_TRUE(more.back()->get("/output.cgi?monitor=1"));
        ASSERT_TRUE(more.back()->read_until("--ioboundary"));
    }
    auto sixth = get(host, "/input.cgi?check=1");
    ASSERT_TRUE(sixth);
    EXPECT_EQ(sixth->body, "");
}

// The simulated camera's record of the lines its daemons read from one pipe.
std::vector<std::string> pipe_lines(const HostProcess &host, const std::string &pipe)
{
    std::vector<std::string> out;
    std::ifstream in(host.root().path("/.sim/messages.log"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(pipe + " ", 0) == 0)
            out.push_back(line.substr(pipe.size() + 1));
    return out;
}

TEST(DetectorPushesHttp, AnOutputActionSwitchesOnAtOnceAndOffAfterItsDelay)
{
    HostProcess host(settings({"Output.NbrOfOutputs=1"}));
    ASSERT_TRUE(host.started()) << host.error();
    auto r = get(host, "/output.cgi?action=1:0/300%5C");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "");
    ASSERT_TRUE(wait_until([&] { return pipe_lines(host, "/tmp/gpio_ctrl").size() == 1; }));
    auto on = std::chrono::steady_clock::now();
    EXPECT_EQ(pipe_lines(host, "/tmp/gpio_ctrl").front(), "DO Enabled");
    ASSERT_TRUE(wait_until([&] { return pipe_lines(host, "/tmp/gpio_ctrl").size() == 2; }));
    auto off = std::chrono::steady_clock::now();
    EXPECT_EQ(pipe_lines(host, "/tmp/gpio_ctrl").back(), "DO Disabled");
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(off - on).count(), 200);
}

TEST(DetectorPushesHttp, TriggerAnswersByMaxEventAndPrefixAndFailsWithNoReader)
{
    HostProcess host(settings({"Properties.DynamicParam.MaxEvent=3"}));
    ASSERT_TRUE(host.started()) << host.error();
    auto answer = [&](const std::string &query) {
        auto r = get(host, "/trigger.cgi" + query);
        return r ? r->body : std::string("no reply");
    };
    struct Case {
        const char *query, *answer, *line;
    } cases[] = {
        {"?Event=E2", "OK\r\n", "TriggerImmediately|E2"},
        {"?Event=e2&Prefix=cam-1_A", "OK\r\n", "TriggerImmediately|e2|cam-1_A"},
        {"?Event=E3", "Wrong Event Index\r\n", nullptr},
        {"", "Fail\r\n", nullptr},
        {"?Event=E0&Prefix=a%20b", "Fail\r\n", nullptr},
        {"?Event=E0&Prefix=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Fail\r\n", nullptr},
    };
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(answer(c.query), c.answer);
        if (c.line)
            expected.push_back(c.line);
    }
    EXPECT_TRUE(wait_until([&] { return pipe_lines(host, "/tmp/event").size() >= expected.size(); }));
    EXPECT_EQ(pipe_lines(host, "/tmp/event"), expected);
    // With the daemon's pipe gone the trigger is lost, and the client is told so.
    ASSERT_EQ(::unlink(host.root().path("/tmp/event").c_str()), 0);
    EXPECT_EQ(answer("?Event=E1"), "Fail\r\n");
}

}  // namespace
