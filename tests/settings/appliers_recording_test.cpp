// The recording and storage appliers through the per-key step of a set request (schema check,
// appliers, store): the record paths kept on the storage mounts, the exclusive space limits,
// the share's record folder, and the streaming daemon's lines.
#include "platform/nvram.h"
#include "settings/pipeline.h"
#include "tests/settings/handler_fixture.h"
#include "tests/settings/pipeline_fixture.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
using testing::HasSubstr;
using testing::Not;

using Settings = std::map<std::string, std::string>;

struct RecordingCase {
    const char *name;
    Settings settings;
    const char *key, *value;
    Settings stored;          // afterwards
    const char *stream_lines; // to /tmp/stream
};

class RecordingAppliers : public ChangeHandlers {
protected:
    void expect_cases(const Settings &base, const std::vector<RecordingCase> &cases, const char *tag = nullptr,
                      bool tag_expected = false)
    {
        for (const RecordingCase &c : cases) {
            SCOPED_TRACE(c.name);
            Settings settings = base;
            for (const auto &[k, v] : c.settings)
                settings[k] = v;
            next_case(settings);
            open_pipe("/tmp/stream");
            set_schema_value(nullptr, camcgi::schema_row_of(c.key), c.key, c.value, setparam_result);
            for (const auto &[k, v] : c.stored)
                EXPECT_EQ(get(k.c_str()), v) << k;
            EXPECT_EQ(pipe_text("/tmp/stream"), c.stream_lines);
            if (tag) {
                if (tag_expected)
                    EXPECT_THAT(tags(), HasSubstr(tag));
                else
                    EXPECT_THAT(tags(), Not(HasSubstr(tag)));
            }
        }
    }
    static int set_schema_value(void *ctx, const ParamSchemaRow *row, const char *key, const char *value, char *err)
    {
        return camcgi::set_schema_value(ctx, row, key, value, err);
    }
};

const Settings kMounts = {{"Storage.S0.MountDir", "/mnt/sd"},
                          {"Storage.S1.MountDir", "/mnt/share"},
                          {"Storage.S2.MountDir", "/mnt/usb/"},
                          {"ContinuousRecording.Heartbeat.Status", "off"},
                          {"ContinuousRecording.C1.RecordSourcePath", "/chosen"}};

TEST_F(RecordingAppliers, HeartbeatKeepsItsBufferOnTheSdCard)
{
    expect_cases(kMounts, {
        {"a path on the share moves onto the card", {{"ContinuousRecording.C1.RecordPath", "/mnt/share/rec/c1"}},
         "ContinuousRecording.Heartbeat.Status", "on",
         {{"ContinuousRecording.C1.PreTriggerSize", "20"}, {"ContinuousRecording.C1.RecordPath", "/mnt/sd/rec/c1"},
          {"ContinuousRecording.C1.RecordSourcePath", "/mnt/sd/rec/c1"}},
         "reconfig\n"},
        {"a path on the third mount moves, its source kept with plug and play",
         {{"ContinuousRecording.C1.RecordPath", "/mnt/usb/c1"}, {"Properties.Image.SupportPnP", "yes"}},
         "ContinuousRecording.Heartbeat.Status", "ON",
         {{"ContinuousRecording.C1.RecordPath", "/mnt/sd/c1"}, {"ContinuousRecording.C1.RecordSourcePath", "/chosen"}},
         "reconfig\n"},
        {"a path on the card becomes the source", {{"ContinuousRecording.C1.RecordPath", "/mnt/sd/c1"}},
         "ContinuousRecording.Heartbeat.Status", "on",
         {{"ContinuousRecording.C1.RecordPath", "/mnt/sd/c1"}, {"ContinuousRecording.C1.RecordSourcePath", "/mnt/sd/c1"}},
         "reconfig\n"},
        {"the mount is a whole segment, not a text prefix", {{"ContinuousRecording.C1.RecordPath", "/mnt/shared/c1"}},
         "ContinuousRecording.Heartbeat.Status", "on",
         {{"ContinuousRecording.C1.PreTriggerSize", "20"}, {"ContinuousRecording.C1.RecordPath", "/mnt/shared/c1"},
          {"ContinuousRecording.C1.RecordSourcePath", "/chosen"}},
         "reconfig\n"},
        {"a path on no mount stays as it is", {{"ContinuousRecording.C1.RecordPath", "/var/rec"}},
         "ContinuousRecording.Heartbeat.Status", "on",
         {{"ContinuousRecording.C1.RecordPath", "/var/rec"}, {"ContinuousRecording.C1.RecordSourcePath", "/chosen"}},
         "reconfig\n"},
        {"an empty card mount holds nothing",
         {{"Storage.S0.MountDir", ""}, {"ContinuousRecording.C1.RecordPath", "/mnt/share/c1"}},
         "ContinuousRecording.Heartbeat.Status", "on", {{"ContinuousRecording.C1.RecordPath", "/mnt/share/c1"}},
         "reconfig\n"},
        {"off empties the buffer and leaves the path",
         {{"ContinuousRecording.Heartbeat.Status", "on"}, {"ContinuousRecording.C1.RecordPath", "/mnt/share/c1"},
          {"ContinuousRecording.C1.PreTriggerSize", "20"}},
         "ContinuousRecording.Heartbeat.Status", "off",
         {{"ContinuousRecording.C1.PreTriggerSize", "0"}, {"ContinuousRecording.C1.RecordPath", "/mnt/share/c1"}},
         "reconfig\n"},
        {"an unchanged status does nothing", {{"ContinuousRecording.C1.RecordPath", "/mnt/share/c1"}},
         "ContinuousRecording.Heartbeat.Status", "off", {{"ContinuousRecording.C1.PreTriggerSize", "0"}}, ""},
    });
}

TEST_F(RecordingAppliers, RecordPathAndSwitchFollowTheirKeys)
{
    expect_cases(kMounts, {
        {"the path is the source", {}, "ContinuousRecording.C1.RecordPath", "/mnt/sd/new",
         {{"ContinuousRecording.C1.RecordSourcePath", "/mnt/sd/new"}}, ""},
        {"with plug and play the source stays", {{"Properties.Image.SupportPnP", "yes"}},
         "ContinuousRecording.C1.RecordPath", "/mnt/sd/new", {{"ContinuousRecording.C1.RecordSourcePath", "/chosen"}}, ""},
        {"the switch of all recordings is recording 1's", {}, "ContinuousRecording.Enabled", "yes",
         {{"ContinuousRecording.C1.Enabled", "yes"}}, ""},
    });
}

TEST_F(RecordingAppliers, SpaceLimitsExcludeEachOtherOnBrask)
{
    const Settings brask = {{"Brand.Brand", "Brask"}, {"ContinuousRecording.C2.MaxFreeSpace", "300"},
                            {"ContinuousRecording.C2.MaxCyclingSpace", "400"}};
    expect_cases(brask, {
        {"cycling space clears free space", {}, "ContinuousRecording.C2.MaxCyclingSpace", "100",
         {{"ContinuousRecording.C2.MaxFreeSpace", "0"}, {"ContinuousRecording.C2.MaxCyclingSpace", "100"}}, ""},
        {"free space clears cycling space", {}, "ContinuousRecording.C2.MaxFreeSpace", "50",
         {{"ContinuousRecording.C2.MaxFreeSpace", "50"}, {"ContinuousRecording.C2.MaxCyclingSpace", "0"}}, ""},
        {"the switch only tells", {}, "ContinuousRecording.C2.Enabled", "yes",
         {{"ContinuousRecording.C2.MaxFreeSpace", "300"}, {"ContinuousRecording.C2.MaxCyclingSpace", "400"}}, ""},
    }, "[CRECORD_SIZE_CHANGE]", true);
    expect_cases(brask, {
        {"on other brands nothing else changes", {{"Brand.Brand", "Morik"}}, "ContinuousRecording.C2.MaxCyclingSpace", "100",
         {{"ContinuousRecording.C2.MaxFreeSpace", "300"}}, ""},
    }, "[CRECORD_SIZE_CHANGE]", false);
}

// A Brask camera whose recording 1, event recorder 1 and enabled event 1 write to the share.
const Settings kShare = {
    {"Brand.Brand", "Brask"},
    {"Brand.ProdNbr", "BK3110"},
    {"Network.Interface.I0.Active.MACAddress", "00:1A:2B:3C:4D:5E"},
    {"Storage.S1.MountDir", "/mnt/share"},
    {"Storage.S1.Folder", "old"},
    {"ContinuousRecording.C1.RecordSourcePath", "/mnt/share/old/BK3110-3C4D5E"},
    {"ContinuousRecording.C2.RecordSourcePath", "/mnt/sd/c2"},
    {"Properties.DynamicParam.MaxRecorder", "2"},
    {"Recorder.R1.RecordPath", "/mnt/share/old"},
    {"Recorder.R2.RecordPath", "/mnt/sd/r2"},
    {"Properties.Event.StartIndx", "0"},
    {"Properties.DynamicParam.MaxEvent", "3"},
    {"Event.E1.Enabled", "yes"},
    {"Event.E1.RecorderNo", "1"},
};

TEST_F(RecordingAppliers, ShareFolderMovesTheRecordingsOnTheShare)
{
    const std::string moved = "/mnt/share/rec/BK3110-3C4D5E";
    const Settings untouched = {{"ContinuousRecording.C1.RecordSourcePath", "/mnt/share/old/BK3110-3C4D5E"},
                                {"Recorder.R1.RecordPath", "/mnt/share/old"}, {"Storage.S1.Folder", "old"}};
    std::string long_mount = "/mnt/" + std::string(120, 's');
    expect_cases(kShare, {
        {"a folder", {}, "Storage.S1.Folder", "rec",
         {{"ContinuousRecording.C1.RecordSourcePath", moved}, {"ContinuousRecording.C2.RecordSourcePath", "/mnt/sd/c2"},
          {"Recorder.R1.RecordPath", moved}, {"Recorder.R2.RecordPath", "/mnt/sd/r2"}},
         "reconfig_prebuffer\n"},
        {"a nested folder", {}, "Storage.S1.Folder", "a/b",
         {{"ContinuousRecording.C1.RecordSourcePath", "/mnt/share/a/b/BK3110-3C4D5E"},
          {"Recorder.R1.RecordPath", "/mnt/share/a/b/BK3110-3C4D5E"}, {"Storage.S1.Folder", "a/b"}},
         "reconfig_prebuffer\n"},
        {"a trailing slash gives the same path", {}, "Storage.S1.Folder", "rec/",
         {{"ContinuousRecording.C1.RecordSourcePath", moved}, {"Recorder.R1.RecordPath", moved}}, "reconfig_prebuffer\n"},
        {"no folder puts the camera's folder on the mount", {}, "Storage.S1.Folder", "",
         {{"ContinuousRecording.C1.RecordSourcePath", "/mnt/share/BK3110-3C4D5E"}}, "reconfig_prebuffer\n"},
        {"without an enabled event of the recorder the pre-buffers stay", {{"Event.E1.Enabled", "no"}},
         "Storage.S1.Folder", "rec", {{"Recorder.R1.RecordPath", moved}}, ""},
        {"a recorder beyond the camera's count stays", {{"Properties.DynamicParam.MaxRecorder", "0"}},
         "Storage.S1.Folder", "rec", {{"Recorder.R1.RecordPath", "/mnt/share/old"}}, ""},
        // Refused folders store nothing and move nothing.
        {"a parent folder", {}, "Storage.S1.Folder", "../etc", untouched, ""},
        {"an empty level", {}, "Storage.S1.Folder", "a//b", untouched, ""},
        {"a parent level inside", {}, "Storage.S1.Folder", "a/../b", untouched, ""},
        {"a current level", {}, "Storage.S1.Folder", "a/./b", untouched, ""},
        {"an absolute folder", {}, "Storage.S1.Folder", "/", untouched, ""},
        {"shell words", {}, "Storage.S1.Folder", "a;reboot", untouched, ""},
        {"a line break", {}, "Storage.S1.Folder", "a\nb", untouched, ""},
        {"a record path over 127 bytes",
         {{"Storage.S1.MountDir", long_mount}, {"ContinuousRecording.C1.RecordSourcePath", long_mount + "/old"}},
         "Storage.S1.Folder", "rec",
         {{"ContinuousRecording.C1.RecordSourcePath", long_mount + "/old"}, {"Storage.S1.Folder", "rec"}}, ""},
        {"other brands keep their paths", {{"Brand.Brand", "Morik"}}, "Storage.S1.Folder", "rec",
         {{"ContinuousRecording.C1.RecordSourcePath", "/mnt/share/old/BK3110-3C4D5E"}, {"Storage.S1.Folder", "rec"}}, ""},
    });
}

TEST_F(RecordingAppliers, ShareAccountAndPlaceRemountTheShare)
{
    expect_cases(kShare, {{"the login", {}, "Storage.S1.Login", "cam", {}, ""},
                          {"the address", {}, "Storage.S1.Address", "nas.example", {}, ""}},
                 "[NETWORKSHARE_CAHNGE]", true);
    expect_cases(kShare, {{"the folder", {}, "Storage.S1.Folder", "rec", {}, "reconfig_prebuffer\n"},
                          {"another brand", {{"Brand.Brand", "Morik"}}, "Storage.S1.Login", "cam", {}, ""}},
                 "[NETWORKSHARE_CAHNGE]", false);
}

// The heartbeat switch as a client sets it, through camcgi-host.
TEST(RecordingSettingsHttp, HeartbeatThroughParamCgi)
{
    HostProcess host({"--product", "MD8563", "--set", "Storage.S0.MountDir=/mnt/sd", "--set",
                      "Storage.S1.MountDir=/mnt/share", "--set", "ContinuousRecording.C1.RecordPath=/mnt/share/c1"});
    ASSERT_TRUE(host.started()) << host.error();
    const std::string admin = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";
    auto body = [&](const std::string &target) {
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get(target, admin));
        return r ? r->body : "<no reply>";
    };
    // Each switch tells the streaming daemon, whose pipe the simulated camera reads, to read its settings again.
    auto reconfigs = [&] {
        std::ifstream in(host.root().path("/.sim/messages.log"));
        std::stringstream s;
        s << in.rdbuf();
        std::string text = "\n" + s.str();
        size_t n = 0;
        for (size_t at = 0; (at = text.find("\n/tmp/stream reconfig\n", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    size_t before = reconfigs();
    EXPECT_EQ(body("/param.cgi?action=update&ContinuousRecording.Heartbeat.Status=on"), "OK\r\n");
    EXPECT_TRUE(wait_until([&] { return reconfigs() == before + 1; }));
    EXPECT_EQ(body("/getparam.cgi?ContinuousRecording.C1.PreTriggerSize,ContinuousRecording.C1.RecordPath,"
                   "ContinuousRecording.C1.RecordSourcePath"),
              "ContinuousRecording.C1.PreTriggerSize=20\r\nContinuousRecording.C1.RecordPath=/mnt/sd/c1\r\n"
              "ContinuousRecording.C1.RecordSourcePath=/mnt/sd/c1\r\n");
    EXPECT_EQ(body("/param.cgi?action=update&ContinuousRecording.Heartbeat.Status=off"), "OK\r\n");
    EXPECT_EQ(body("/getparam.cgi?ContinuousRecording.C1.PreTriggerSize"), "ContinuousRecording.C1.PreTriggerSize=0\r\n");
    EXPECT_TRUE(wait_until([&] { return reconfigs() == before + 2; }));
    EXPECT_EQ(body("/param.cgi?action=update&ContinuousRecording.Heartbeat.Status=maybe"),
              "# Error: Error setting 'ContinuousRecording.Heartbeat.Status' to 'maybe'!\n");
}

struct ShareKeyCase {
    const char *brand, *query;
    bool queued;
};

void PrintTo(const ShareKeyCase &c, std::ostream *os)
{
    *os << c.brand << ": " << c.query;
}

class ShareKeys : public SettingsPipeline, public testing::WithParamInterface<ShareKeyCase> {};

// The Brask camera mounts its share again when the share's account or place changes.
TEST_P(ShareKeys, QueueTheShareChangeOnlyOnBrask)
{
    const ShareKeyCase &c = GetParam();
    start({{"Brand.Brand", c.brand}});
    fields(c.query);
    update_param(&conn);
    EXPECT_EQ(tags(), c.queued ? "[NETWORKSHARE_CAHNGE]" : "");
    EXPECT_STREQ(setparam_result, "");
}

INSTANTIATE_TEST_SUITE_P(Storage, ShareKeys,
                         testing::Values(ShareKeyCase{"Brask", "Storage.S1.Address=nas", true},
                                         ShareKeyCase{"Brask", "Storage.S1.Path=rec", true},
                                         ShareKeyCase{"Brask", "Storage.S1.Login=cam", true},
                                         ShareKeyCase{"Brask", "Storage.S1.Password=pw", true},
                                         ShareKeyCase{"brask", "Storage.S1.Anonymous=yes", true},
                                         ShareKeyCase{"Brask", "Storage.S1.Name=share", false},
                                         ShareKeyCase{"Brask", "Storage.S1.Folder=rec", false},
                                         ShareKeyCase{"Brask", "Storage.S1.FallbackPassword=1234", false},
                                         ShareKeyCase{"Morik", "Storage.S1.Address=nas", false}),
                         [](const auto &info) {
                             std::string name = info.param.brand;
                             for (const char *p = info.param.query; *p && *p != '='; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
