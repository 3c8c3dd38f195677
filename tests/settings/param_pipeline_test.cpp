#include "settings/dynamic_params.h"
#include "settings/pipeline.h"
#include "tests/settings/pipeline_fixture.h"

#include "platform/files.h"
#include "platform/nvram_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace camcgi;

namespace {

using testing::HasSubstr;
using testing::Not;

class Pipeline : public SettingsPipeline {};

TEST_F(Pipeline, ASetKeyRunsItsAppliersStoresItAndMarksItsPages)
{
    start();
    fields("System.BoaPort=8081");
    update_param(&conn);
    EXPECT_EQ(get("System.BoaPort"), "8081");
    EXPECT_EQ(tags(), "[DIPS_RESTART][SEND_NOTIFY][HTTPD_PORT_RESTART]");
    EXPECT_TRUE(dirty("asp/view.asp"));
    EXPECT_TRUE(dirty("asp/var.js"));
    EXPECT_FALSE(dirty("asp/datetime.asp"));
    EXPECT_STREQ(setparam_result, "");
}

TEST_F(Pipeline, AnUnchangedValueRunsNoApplierQueuesNothingAndMarksNothing)
{
    start({{"Network.UPnP.FriendlyName", "cam"}});
    testing::internal::CaptureStdout();
    fields("System.BoaPort=80&Network.UPnP.FriendlyName=cam");
    update_param(&conn);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("[param_nvram_set]")));
    EXPECT_EQ(tags(), "");
    EXPECT_EQ(dirty_count(), 0);
    EXPECT_EQ(param_nvram_set("Network.UPnP.FriendlyName", "cam"), -1);
}

TEST_F(Pipeline, AnInvalidValueIsRefusedWithOneLineWhileTheOtherKeysApply)
{
    start();
    fields("System.BoaPort=99999&Network.UPnP.FriendlyName=cam&System.AlternateBoaPort=");
    update_param(&conn);
    EXPECT_EQ(get("System.BoaPort"), "80");
    EXPECT_EQ(get("System.AlternateBoaPort"), "8080");
    EXPECT_EQ(get("Network.UPnP.FriendlyName"), "cam");
    EXPECT_STREQ(setparam_result, "# Error: Error setting 'System.BoaPort' to '99999'!\n"
                                  "# Error: Error setting 'System.AlternateBoaPort' to ''!\n");
    EXPECT_EQ(tags(), "[UPNP_SSDP_RESTART]");
}

TEST_F(Pipeline, AnEmptyValueUnderTheEmptyRuleIsStoredWithoutItsValidator)
{
    start({{"Network.DNSUpdate.Server", "ddns.example.com"}});
    fields("Network.DNSUpdate.Server=");
    update_param(&conn);
    EXPECT_EQ(get("Network.DNSUpdate.Server"), "");
    EXPECT_STREQ(setparam_result, "");
}

TEST_F(Pipeline, KeysApplyInSchemaOrderWhateverTheirOrderInTheRequest)
{
    start();
    testing::internal::CaptureStdout();
    fields("Network.UPnP.FriendlyName=cam&System.BoaPort=81");
    update_param(&conn);
    std::string out = testing::internal::GetCapturedStdout();
    size_t port = out.find("[param_nvram_set] : System.BoaPort=81 set_dips");
    size_t name = out.find("[param_nvram_set] : Network.UPnP.FriendlyName=cam set_upnp_ssdp");
    ASSERT_NE(port, std::string::npos) << out;
    ASSERT_NE(name, std::string::npos) << out;
    EXPECT_LT(port, name);
}

TEST_F(Pipeline, PasswordValuesAreMaskedInTheLogAndInErrorLines)
{
    start({{"Network.PPPoE.Enabled", "yes"}});
    testing::internal::CaptureStdout();
    fields("Network.PPPoE.Password=s3cret");
    update_param(&conn);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(get("Network.PPPoE.Password"), "s3cret");
    EXPECT_THAT(out, HasSubstr("[param_nvram_set] : Network.PPPoE.Password=******** set_pppoe"));
    EXPECT_THAT(out, Not(HasSubstr("s3cret")));

    fields("Network.PPPoE.Password=bad%0Aline");
    update_param(&conn);
    EXPECT_EQ(get("Network.PPPoE.Password"), "s3cret");
    EXPECT_STREQ(setparam_result, "# Error: Error setting 'Network.PPPoE.Password' to '********'!\n");
}

TEST_F(Pipeline, ValuesThatDoNotFitTheValueBufferAreRefused)
{
    start();
    std::string name(1024, 'n');
    fields("Network.UPnP.FriendlyName=" + name);
    update_param(&conn);
    EXPECT_EQ(get("Network.UPnP.FriendlyName"), "");
    EXPECT_THAT(std::string(setparam_result), HasSubstr("Error setting 'Network.UPnP.FriendlyName'"));
}

TEST_F(Pipeline, ErrorLinesNeverOverrunTheirBufferAndStayWhole)
{
    start();
    const ParamSchemaRow *port = nullptr;
    for (const ParamSchemaRow *r = variables; r->group; ++r)
        if (std::string(r->group) == "System" && std::string(r->name) == "BoaPort")
            port = r;
    ASSERT_NE(port, nullptr);
    for (int i = 0; i < 500; ++i)
        parameter_set(&conn, port, "System.BoaPort", ("bad" + std::to_string(i)).c_str(), setparam_result);
    std::string lines(setparam_result);
    EXPECT_LT(lines.size(), size_t(SETPARAM_RESULT_SIZE));
    EXPECT_GT(lines.size(), size_t(SETPARAM_RESULT_SIZE) - 60);
    EXPECT_EQ(lines.back(), '\n');
    EXPECT_EQ(lines.rfind("# Error: Error setting 'System.BoaPort' to 'bad", lines.size() - 2),
              lines.rfind('\n', lines.size() - 2) + 1);
}

TEST_F(Pipeline, HttpsStaysOffWhenItsStoredPortMayNotBeUsed)
{
    start({{"System.BoaPort", "8443"}, {"HTTPS.Port", "8443"}});
    fields("HTTPS.Enabled=yes");
    update_param(&conn);
    EXPECT_EQ(get("HTTPS.Enabled"), "no");

    fields("HTTPS.Enabled=yes&HTTPS.Port=9443");
    update_param(&conn);
    EXPECT_EQ(get("HTTPS.Enabled"), "yes");
    EXPECT_EQ(get("HTTPS.Port"), "9443");
}

TEST_F(Pipeline, SignedRequestsQueueWhiteBalanceAgainAndNeverStoreACiphertext)
{
    start({{"ImageSource.I0.Sensor.WhiteBalance", "push-hold"}, {"Network.PPPoE.Password", "old"}});
    std::snprintf(conn.url, sizeof conn.url, "%s", "/config/configd.cgi?x=1");
    fields("ImageSource.I0.Sensor.WhiteBalance=PUSH-HOLD");
    update_param(&conn);
    EXPECT_THAT(tags(), HasSubstr("[AWB_CHANGE]"));

    // Without a login session there is no key to decipher with.
    fields("Network.PPPoE.Password=00112233445566778899aabbccddeeff");
    update_param(&conn);
    EXPECT_EQ(get("Network.PPPoE.Password"), "old");
    EXPECT_STREQ(setparam_result, "# Error: Error setting 'Network.PPPoE.Password' to '********'!\n");
}

TEST_F(Pipeline, IndexedFieldsUpdateExistingInstancesOnly)
{
    start({{"Properties.DynamicParam.MaxEvent", "3"},
           {"Properties.DynamicParam.MaxEventAction", "2"},
           {"Event.E0.Name", "old"},
           {"Event.E0.Actions.A1.Server", "F0"}});
    std::string url = "setparam.cgi?Event.E0.Name=door&Event.E1.Name=new&Event.E0.Actions.A1.Server=F1&"
                      "Event.E5.Name=far";
    fields(url.substr(url.find('?') + 1));
    update_dynamic_param(url.c_str(), &conn);
    EXPECT_EQ(get("Event.E0.Name"), "door");
    EXPECT_EQ(get("Event.E0.Actions.A1.Server"), "F1");
    EXPECT_FALSE(nvram_get("Event.E1.Name"));
    EXPECT_FALSE(nvram_get("Event.E5.Name"));
}

TEST_F(Pipeline, EveryMatchingApplierRowRunsAndAStoreWithoutRowsSkipsUnchangedValues)
{
    start();
    testing::internal::CaptureStdout();
    EXPECT_EQ(param_nvram_set("System.AlternateBoaPort", "8088"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("System.AlternateBoaPort=8088 set_dips"));
    EXPECT_THAT(out, HasSubstr("System.AlternateBoaPort=8088 set_httpport"));
    EXPECT_THAT(out, HasSubstr("System.AlternateBoaPort=8088 set_https"));
    EXPECT_EQ(get("System.AlternateBoaPort"), "8088");

    EXPECT_EQ(param_nvram_set("No.Rows.Here", "1"), 0);
    EXPECT_EQ(param_nvram_set("No.Rows.Here", "1"), -1);
}

// The store's file is replaced whole: a write that fails before its rename leaves the last
// complete file, and the change goes out with the next write.
TEST_F(Pipeline, AFailedRenameLeavesTheLastCompleteStore)
{
    start();
    fields("System.BoaPort=8081");
    update_param(&conn);
    ASSERT_EQ(nvram_force_commit(), 0);
    std::string before = read_file("/mnt/mtd/settings.conf").value_or("");
    ASSERT_THAT(before, HasSubstr("System.BoaPort=8081\n"));

    files_fail_next_rename(true);
    fields("System.BoaPort=8082");
    update_param(&conn);
    EXPECT_EQ(nvram_force_commit(), -1);
    EXPECT_EQ(read_file("/mnt/mtd/settings.conf").value_or(""), before);
    for (const auto &entry : std::filesystem::directory_iterator(root.path("/mnt/mtd")))
        EXPECT_EQ(entry.path().filename(), "settings.conf") << "left behind: " << entry.path();

    EXPECT_EQ(nvram_force_commit(), 0);
    EXPECT_THAT(read_file("/mnt/mtd/settings.conf").value_or(""), HasSubstr("System.BoaPort=8082\n"));
}

}  // namespace
