// The Kirop access-list, motion, audio-detection and digital I/O CGIs through camcgi-host on a
// BK3110 with signed sessions, the daemons played by the simulated camera's logs and a FIFO.
#include "tests/support/fifo_reader.h"
#include "tests/support/host_process.h"
#include "tests/support/kirop_client.h"
#include "tests/support/text_lines.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

std::vector<std::string> bk3110(std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"--product", "BK3110", "--set", "user.username=admin,viewer", "--set",
                                     "user.password=adminpw,viewerpw", "--set", "user.group=administrator,viewer",
                                     "--set", "user.ptzcontrol=ptz,"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

class KiropDevice : public testing::Test {
protected:
    explicit KiropDevice(std::vector<std::string> extra = {}) : host(bk3110(std::move(extra))) {}
    void SetUp() override
    {
        ASSERT_TRUE(host.started()) << host.error();
        ASSERT_TRUE(admin.login("admin", "adminpw"));
    }
    std::string body(const std::string &target)
    {
        std::optional<HttpResponse> r = admin.get(target);
        return r ? r->body : "(no reply)";
    }
    std::string stored(const std::string &key)
    {
        return listed_value(body("/config/configd.cgi?action=list&group=" + key), key);
    }
    std::vector<std::string> log(const char *file, const std::string &part)
    {
        std::vector<std::string> found;
        for (const std::string &l : lines_of(file_text(host.root().path(std::string("/.sim/") + file))))
            if (l.find(part) != std::string::npos)
                found.push_back(l);
        return found;
    }
    size_t filter_restarts() { return log("commands.log", "network iptables_restart&").size(); }

    HostProcess host;
    KiropClient admin{host.port()};
};

class KiropAccessLists : public KiropDevice {
protected:
    KiropAccessLists() : KiropDevice({"--set", "Network.Filter.Input.MaxIPRangeNum=3"}) {}
};

TEST_F(KiropAccessLists, AddAndDeleteRangesAndRestartTheFilterOnlyAfterASuccess)
{
    EXPECT_EQ(body("/config/acces_list.cgi"), "maxallow=3\r\nallowlist=\r\nmaxdeny=3\r\ndenylist=\r\n\n\r\n");
    EXPECT_EQ(body("/config/acces.cgi?type=allow&act=add&range=10.0.0.9~10.0.0.1"),
              "type=allow\r\nact=add\r\nrange=10.0.0.1~10.0.0.9\r\n\n\r\n");
    EXPECT_EQ(stored("Network.Filter.Input.AllowAddresses"), "10.0.0.1-10.0.0.9");
    ASSERT_TRUE(wait_until([&] { return filter_restarts() == 1; }));
    EXPECT_THAT(log("commands.log", "ptables_restart"),
                ElementsAre("kill -9 $(ps -w | grep '[i]ptables_restart' | awk '{print $1}')", "network iptables_restart&"));

    struct Case {
        const char *what;
        std::string query, reply;
    } refused[] = {
        {"the same range", "type=allow&act=add&range=10.0.0.1~10.0.0.9", "type=allow\r\nact=add\r\nrange=\r\n"},
        {"the same range reversed", "type=ALLOW&act=add&range=10.0.0.9~10.0.0.1", "type=ALLOW\r\nact=add\r\nrange=\r\n"},
        {"not a range", "type=allow&act=add&range=10.0.0.1", "type=allow\r\nact=add\r\nrange=\r\n"},
        {"mixed families", "type=allow&act=add&range=10.0.0.1~::1", "type=allow\r\nact=add\r\nrange=\r\n"},
        {"add without a range", "type=allow&act=add", "type=allow\r\nact=add\r\nrange=\r\n"},
        {"an index of abc", "type=allow&act=del&index=abc", "type=allow\r\nact=del\r\nindex=-1\r\n"},
        {"an index of -2", "type=allow&act=del&index=-2", "type=allow\r\nact=del\r\nindex=-1\r\n"},
        {"an index past the list", "type=allow&act=del&index=1", "type=allow\r\nact=del\r\nindex=-1\r\n"},
        {"a huge index", "type=allow&act=del&index=99999999999999999999", "type=allow\r\nact=del\r\nindex=-1\r\n"},
        {"no index", "type=allow&act=del", "type=allow\r\nact=del\r\nindex=-1\r\n"},
        {"deleting from an empty list", "type=deny&act=del&index=0", "type=deny\r\nact=del\r\nindex=-1\r\n"},
        {"another act", "type=allow&act=move&index=0", ""},
        {"no type", "act=add&range=10.0.0.1~10.0.0.2", ""},
        {"no act", "type=allow&range=10.0.0.1~10.0.0.2", ""},
        {"another type", "type=both&act=add&range=10.0.0.1~10.0.0.2", ""},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(body("/config/acces.cgi?" + c.query), c.reply + "\n\r\n");
    }
    EXPECT_EQ(stored("Network.Filter.Input.AllowAddresses"), "10.0.0.1-10.0.0.9");
    EXPECT_EQ(stored("Network.Filter.Input.DenyAddresses"), "");

    // A full deny list takes no fourth range.
    for (const char *range : {"192.168.5.1~192.168.5.20", "fe80::1~fe80::9", "172.16.0.1~172.16.0.1"})
        EXPECT_THAT(body(std::string("/config/acces.cgi?type=deny&act=add&range=") + range),
                    HasSubstr(std::string("range=") + range + "\r\n"));
    EXPECT_THAT(body("/config/acces.cgi?type=deny&act=add&range=172.16.0.2~172.16.0.3"), HasSubstr("range=\r\n"));
    EXPECT_EQ(body("/config/acces_list.cgi"),
              "maxallow=3\r\nallowlist=10.0.0.1~10.0.0.9\r\nmaxdeny=3\r\n"
              "denylist=192.168.5.1~192.168.5.20,fe80::1~fe80::9,172.16.0.1~172.16.0.1\r\n\n\r\n");
    ASSERT_TRUE(wait_until([&] { return filter_restarts() == 4; }));

    // Deleting by position keeps the others in order; the leading digits give the index.
    EXPECT_EQ(body("/config/acces.cgi?type=deny&act=del&index=1x"), "type=deny\r\nact=del\r\nindex=1x\r\n\n\r\n");
    EXPECT_EQ(stored("Network.Filter.Input.DenyAddresses"), "192.168.5.1-192.168.5.20,172.16.0.1-172.16.0.1");
    EXPECT_EQ(body("/config/acces.cgi?type=allow&act=del&index=0"), "type=allow\r\nact=del\r\nindex=0\r\n\n\r\n");
    EXPECT_EQ(stored("Network.Filter.Input.AllowAddresses"), "");
    ASSERT_TRUE(wait_until([&] { return filter_restarts() == 6; }));
    EXPECT_EQ(filter_restarts(), 6u) << "refusals restart nothing";
}

class KiropMotion : public KiropDevice {};

TEST_F(KiropMotion, WindowsAreMirroredAndMadeForTheDetectorWhileOn)
{
    EXPECT_EQ(body("/config/motion.cgi"), "totalnum=1\r\nmaxarea=1920x1080\r\nsensitivity1=90\r\nspercentage1=15\r\n"
                                          "enable1=no\r\nmdw1=0,0,192,172\r\n\n\r\n");
    EXPECT_EQ(stored("Motion.M0.Name"), "(none)");

    KiropLines lines =
        kirop_lines(body("/config/motion.cgi?enable1=YES&sensitivity1=70&percentage1=20&mdw1=100,100,400,300"));
    EXPECT_EQ(lines.value("enable1"), "YES");
    EXPECT_EQ(lines.value("sensitivity1"), "70");
    EXPECT_EQ(lines.value("spercentage1"), "20");
    EXPECT_EQ(lines.value("percentage1"), std::nullopt);
    EXPECT_EQ(lines.value("mdw1"), "100,100,400,300");
    std::string group = body("/config/configd.cgi?action=list&group=Motion.M0");
    for (const char *line : {"Motion.M0.Name=Win0", "Motion.M0.ImageSource=0", "Motion.M0.WindowType=include",
                             "Motion.M0.Interval=1", "Motion.M0.Sensitivity=70", "Motion.M0.ObjectSize=20",
                             "Motion.M0.Left=520", "Motion.M0.Top=925", "Motion.M0.Right=2603",
                             "Motion.M0.Bottom=3702"})
        EXPECT_THAT(group, HasSubstr(std::string(line) + "\r\n"));

    struct Case {
        const char *what, *mdw;
    } refused[] = {
        {"beyond the width", "1900,0,40,40"}, {"below 10", "0,0,9,9"},      {"three numbers", "0,0,100"},
        {"five numbers", "0,0,100,100,1"},    {"a sign", "-0,0,100,100"},    {"an overflow", "99999999999999999999,0,20,20"},
        {"no comma", "100"},                  {"a blank", "0,%200,100,100"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kirop_lines(body(std::string("/config/motion.cgi?mdw1=") + c.mdw)).value("mdw1"), "100,100,400,300");
    }
    EXPECT_EQ(kirop_lines(body("/config/motion.cgi?sensitivity1=101&percentage1=x")).value("sensitivity1"), "70");

    lines = kirop_lines(body("/config/motion.cgi?enable1=no"));
    EXPECT_EQ(lines.value("enable1"), "no");
    EXPECT_EQ(lines.value("mdw1"), "100,100,400,300") << "the mirror keeps a window that is off";
    EXPECT_EQ(stored("Motion.M0.Name"), "(none)");
}

class KiropCellMotion : public KiropDevice {
protected:
    KiropCellMotion() : KiropDevice({"--set", "Motion.Type=cell", "--set", "Motion.Cell.Columns=16", "--set",
                                     "Motion.Cell.Rows=12"}) {}
};

TEST_F(KiropCellMotion, TheMaskHasItsLengthAndUpperCaseDigits)
{
    KiropLines lines = kirop_lines(body("/config/motion.cgi?enable=YES&sensitivity=60&percentage=30"));
    EXPECT_THAT(lines.keys(), ElementsAre("enable", "mbmask", "sensitivity", "percentage"));
    EXPECT_EQ(lines.value("enable"), "YES");
    EXPECT_EQ(lines.value("mbmask"), std::string(48, '0'));
    EXPECT_EQ(lines.value("sensitivity"), "60");
    EXPECT_EQ(lines.value("percentage"), "30");
    std::string mask = "0123456789ABCDEF" + std::string(32, 'F');
    EXPECT_EQ(kirop_lines(body("/config/motion.cgi?mbmask=" + mask)).value("mbmask"), mask);
    for (const std::string &bad : {std::string(47, 'A'), std::string(49, 'A'), "a" + std::string(47, 'A'), std::string()})
        EXPECT_EQ(kirop_lines(body("/config/motion.cgi?mbmask=" + bad)).value("mbmask"), mask) << bad;
    EXPECT_EQ(kirop_lines(body("/config/motion.cgi?sensitivity=101&enable=maybe")).value("sensitivity"), "60");
}

TEST_F(KiropDevice, AudioDetectionIsStoredAndTheSoundLevelReadOnlyWhileBothSwitchesAreOn)
{
    EXPECT_EQ(body("/config/audio_detection.cgi?enable=yes&sensitivity=70"), "enable=yes\r\nsensitivity=70\r\n\n\r\n");
    ASSERT_TRUE(wait_until([&] { return !log("commands.log", "adetector").empty(); }));
    EXPECT_EQ(body("/config/audio_detection.cgi?enable=maybe&sensitivity=101"),
              "enable=yes\r\nsensitivity=70\r\n\n\r\n");
    // The audio input is off: no read.
    EXPECT_EQ(body("/users/env_sound_lv.cgi"), "audio_detect_val=0\r\n\n\r\n");
}

class KiropSoundLevel : public KiropDevice {
protected:
    KiropSoundLevel() : KiropDevice({"--set", "Audio.A0.Enabled=yes", "--set", "EventDetection.AudioDetection=yes"}) {}
};

TEST_F(KiropSoundLevel, TheLevelIsTheSimulatedAudioSourcesSample)
{
    // No sample yet: the level stays 0.
    EXPECT_EQ(body("/users/env_sound_lv.cgi"), "audio_detect_val=0\r\n\n\r\n");
    std::filesystem::create_directories(host.root().path("/.sim/eventdata"));
    std::string path = host.root().path("/.sim/eventdata/audio");
    std::ofstream(path + ".new") << "55 30\n";
    std::filesystem::rename(path + ".new", path);
    EXPECT_TRUE(wait_until([&] { return body("/users/env_sound_lv.cgi") == "audio_detect_val=55\r\n\n\r\n"; }));
}

class KiropIo : public KiropDevice {
protected:
    KiropIo()
        : KiropDevice({"--set", "Output.NbrOfOutputs=2", "--set", "Output.O0.Active=closed", "--set",
                       "Output.O1.Active=open", "--set", "Input.I0.Active=open", "--set", "GPIO.G3.Function=DI",
                       "--set", "GPIO.G3.Active=high", "--set", "GPIO.G5.Function=DO", "--set", "GPIO.G5.Active=low"})
    {
    }
    std::vector<std::string> gpio() { return log("messages.log", "/tmp/gpio_ctrl"); }
};

TEST_F(KiropIo, OutputsAreSwitchedOnBothPipesAndAnsweredAtOnce)
{
    FifoReader push(host.root().path("/tmp/httpdio"));
    ASSERT_TRUE(push.ok());
    EXPECT_EQ(body("/config/io.cgi"), "in1=off\r\nout1=on\r\nout2=off\r\n\n\r\n");
    EXPECT_EQ(body("/config/io.cgi?out2=on"), "in1=off\r\nout1=on\r\nout2=on\r\n\n\r\n");
    ASSERT_TRUE(wait_until([&] { return gpio().size() == 1; }));
    EXPECT_THAT(gpio(), ElementsAre("/tmp/gpio_ctrl DO Enabled"));
    EXPECT_EQ(push.take(), "DO Enabled\n");
    EXPECT_EQ(body("/config/io.cgi?out1=off&out2=bogus"), "in1=off\r\nout1=off\r\nout2=off\r\n\n\r\n");
    ASSERT_TRUE(wait_until([&] { return gpio().size() == 2; }));
    EXPECT_EQ(gpio().back(), "/tmp/gpio_ctrl DO Disabled");
    EXPECT_EQ(push.take(), "DO Disabled\n");

    KiropClient viewer(host.port());
    ASSERT_TRUE(viewer.login("viewer", "viewerpw"));
    EXPECT_EQ(viewer.get("/config/io.cgi?out1=on")->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(push.take(), "") << "a viewer switches nothing";
}

TEST_F(KiropIo, ReconfigSendsItsLineOnlyOnAChange)
{
    struct Case {
        const char *what, *query, *result;
        size_t lines;  // reconfig_IO lines sent so far
    } cases[] = {
        {"the input already high", "InActive=NC", "OK", 0},
        {"another word", "InActive=XX", "Fail", 0},
        {"no field", "", "Fail", 0},
        {"the output made high", "OutActive=nc", "OK", 1},
        {"both made low", "InActive=NO&OutActive=NO", "OK", 2},
        {"nothing left to change", "InActive=no&OutActive=XX", "OK", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(body(std::string("/config/ioreconfig.cgi?") + c.query), std::string("result=") + c.result + "\r\n\n\r\n");
        ASSERT_TRUE(wait_until([&] { return log("messages.log", "reconfig_IO").size() == c.lines; }));
    }
    EXPECT_EQ(stored("GPIO.G3.Active"), "low");
    EXPECT_EQ(stored("GPIO.G5.Active"), "low");
}

}  // namespace
