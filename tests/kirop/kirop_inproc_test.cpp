// The Kirop login and information CGIs through the host's server in this process, where the
// login control, the sessions and the settings can be read and changed between requests.
#include "core/login_sessions.h"
#include "host/library_dispatch.h"
#include "platform/login_control.h"
#include "platform/nvram.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"
#include "tests/support/kirop_client.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::IsEmpty;

InprocOptions bk3110(std::map<std::string, std::string> settings = {})
{
    InprocOptions o;
    o.product = "BK3110";
    o.settings = {{"user.username", "admin,guest"}, {"user.password", "adminpw,guestpw"},
                  {"user.group", "administrator,viewer"}, {"user.ptzcontrol", "ptz,"}};
    for (auto &[k, v] : settings)
        o.settings[k] = v;
    return o;
}

std::vector<std::pair<int, std::string>> reports()
{
    std::vector<std::pair<int, std::string>> out;
    for (const LoginAttempt &a : login_control_calls())
        out.emplace_back(a.accepted, a.peer);
    return out;
}

class KiropInproc : public testing::Test {
protected:
    KiropLines info()
    {
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/common/info.cgi"));
        EXPECT_TRUE(r);
        return r ? kirop_lines(r->body) : KiropLines{};
    }

    InprocHost host{library_dispatch(Flavour::second), bk3110()};
};

TEST_F(KiropInproc, LoginStepsAreReportedToTheLoginControlAndKeepTheReferer)
{
    login_control_clear();
    int sessions = g_F_n_CheckUserNum();
    std::optional<HttpResponse> r =
        http_exchange(host.port(), http_get("/common/authentication.cgi?act=request&username=nobody"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "LoginResult=unauthorized\r\n\n\r\n");
    EXPECT_EQ(g_F_n_CheckUserNum(), sessions) << "no session for an unknown user";
    r = http_exchange(host.port(), http_get("/common/authentication.cgi?act=login&username=admin"));
    EXPECT_TRUE(wait_until([] { return login_control_calls().size() == 2; }))
        << "a missing field is reported after the answer";
    EXPECT_THAT(reports(), ElementsAre(std::pair(0, std::string("127.0.0.1")), std::pair(0, std::string("127.0.0.1"))));

    login_control_clear();
    r = http_exchange(host.port(), http_get("/common/authentication.cgi?act=request&username=admin"));
    KiropLines challenge = kirop_lines(r->body);
    EXPECT_THAT(reports(), IsEmpty()) << "a challenge is no login";
    EXPECT_EQ(g_F_n_CheckUserNum(), sessions + 1);
    std::string uid = challenge.value("Cookie").value_or("");
    std::string key = test_hmac_md5_hex(challenge.value("PublicKey").value_or("") + "adminpw",
                                        challenge.value("Challenge").value_or(""));
    std::string proof = test_hmac_md5_hex(key, challenge.value("Challenge").value_or(""));
    r = http_exchange(host.port(),
                      http_get("/common/authentication.cgi?act=login&username=admin&loginpassword=" + proof,
                               "Cookie: uid=" + uid + "\r\nReferer: http://cam.example:8080/newui/index.asp\r\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "LoginResult=success\r\n\n\r\n");
    EXPECT_THAT(reports(), ElementsAre(std::pair(1, std::string("127.0.0.1"))));
    char referer[512];
    ASSERT_TRUE(g_F_s_GetReferer(uid.c_str(), referer, sizeof referer));
    EXPECT_STREQ(referer, "http://cam.example:8080");
}

TEST_F(KiropInproc, InfoFollowsTheFirmwareVersionAndTheFeatureKeys)
{
    struct VersionCase {
        const char *stored;
        const char *version, *build;  // nullptr: neither line
    } versions[] = {
        {"V2.01.07", "2.01", "07"}, {"v10.2.3", "10.2", "3"}, {"V.01.07", "V.01", "07"}, {"3.4.5", "3.4", "5"},
        {"2.01", nullptr, nullptr}, {"v2.01.07.1", nullptr, nullptr}, {"", nullptr, nullptr},
    };
    for (const VersionCase &c : versions) {
        SCOPED_TRACE(c.stored);
        nvram_set("Properties.Firmware.BraskVersion", c.stored);
        KiropLines lines = info();
        EXPECT_TRUE(lines.terminated);
        EXPECT_EQ(lines.value("version"), c.version ? std::optional<std::string>(c.version) : std::nullopt);
        EXPECT_EQ(lines.value("build"), c.build ? std::optional<std::string>(c.build) : std::nullopt);
        EXPECT_EQ(lines.lines.size(), c.version ? 29u : 27u);
    }

    struct FeatureCase {
        const char *what;
        std::map<std::string, std::string> settings;
        std::map<std::string, std::string> lines;
    } features[] = {
        {"ICR without an IR LED line", {{"GPIO.G1.Function", "DO"}}, {{"ir", "no"}, {"icr", "yes"}}},
        {"ICR with the last GPIO line", {{"GPIO.G1.Function", ""}, {"GPIO.G99.Function", "ir led"}}, {{"ir", "yes"}}},
        {"IR without ICR", {{"Properties.ImageSource.ICR", "no"}, {"Properties.IR.Mode", "INFRA-RED"}}, {{"ir", "yes"}}},
        {"IR in another mode", {{"Properties.ImageSource.ICR", "no"}, {"Properties.IR.Mode", "Auto"}}, {{"ir", "no"}}},
        {"RS485", {{"Properties.PTZ.RS485", "YES"}}, {{"ptz", "P,T,Z"}}},
        {"no zoom", {{"Properties.PTZ.RS485", "no"}, {"Properties.PTZ1.Zoom", "no"}}, {{"ptz", ""}}},
        {"focus of the PTZ head", {{"Properties.PTZ.Focus", "yes"}, {"Properties.PTZ1.Focus", "no"}}, {{"focus", "yes"}}},
        {"no focus", {{"Properties.PTZ.Focus", "no"}, {"Properties.PTZ1.Focus", "no"}}, {{"focus", "no"}}},
        {"a microphone", {{"Properties.Audio.InputType", "line,mic"}}, {{"mic", "yes"}}},
        {"a temperature sensor", {{"Properties.TemperatureSensor.TemperatureSensor", "Yes"}}, {{"td", "yes"}}},
        {"no wireless: the wired addresses without a link",
         {{"Properties.Wireless.Wireless", "no"}},
         {{"wireless", "no"}, {"macaddr", "00:1A:2B:3C:4D:5E"}, {"ipaddr", "192.168.0.100"}}},
        {"wireless without a link", {{"Properties.Wireless.Wireless", "yes"}}, {{"ipaddr", "192.168.1.100"}}},
    };
    nvram_set("Properties.Firmware.BraskVersion", "V1.09.03");
    for (const FeatureCase &c : features) {
        SCOPED_TRACE(c.what);
        for (const auto &[k, v] : c.settings)
            nvram_set(k.c_str(), v.c_str());
        KiropLines lines = info();
        for (const auto &[k, v] : c.lines)
            EXPECT_EQ(lines.value(k).value_or("<absent>"), v) << k;
        EXPECT_THAT(lines.keys(), ElementsAre("model", "product", "brand", "version", "build", "hw_version", "kirop",
                                              "name", "location", "macaddr", "ipaddr", "netmask", "gateway",
                                              "wireless", "ptz", "focus", "inputs", "outputs", "speaker", "videoout",
                                              "pir", "icr", "ir", "mic", "led", "td", "playing_music",
                                              "whitelightled", "dauth"));
    }
}

TEST_F(KiropInproc, CapabilityAnswersOnlyWithALineOut)
{
    KiropClient admin(host.port());
    ASSERT_TRUE(admin.login("admin", "adminpw"));
    for (auto [line_out, status] : std::vector<std::pair<const char *, int>>{{"no", 404}, {"", 404}, {"YES", 200}}) {
        SCOPED_TRACE(line_out);
        nvram_set("Properties.Audio.LineOut", line_out);
        std::optional<HttpResponse> r = admin.get("/users/capability.cgi");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, status);
        if (status == 200) {
            EXPECT_EQ(kirop_lines(r->body).value("speaker_codec"), "PCM");
        }
    }
}
}  // namespace
