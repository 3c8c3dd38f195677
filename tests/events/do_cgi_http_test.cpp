// adv_do.cgi through camcgi-host on a BK3110 with signed sessions: whole replies and the stored
// rule "Event_DO" through configd.cgi.
#include "tests/events/xml_cgi_reply.h"

#include <gtest/gtest.h>

namespace {

const char kCgi[] = "adv_do.cgi";

TEST(DoCgi, WithoutFieldsTheWholeFormAsTheCameraDetects)
{
    struct Case {
        std::vector<std::string> sets;
        const char *after_in1;
    } cases[] = {
        {{}, "<byFaceDetection>0</byFaceDetection><byTampering>0</byTampering>"},
        {{"--set", "Properties.FaceDetection.Detection=no", "--set", "Properties.CrossLine.CrossLine=yes"},
         "<byTampering>0</byTampering><byCrossLine>0</byCrossLine>"},
    };
    for (const Case &c : cases) {
        KiropCamera cam(c.sets);
        ASSERT_TRUE(cam.ready()) << cam.error();
        EXPECT_EQ(cam.body(std::string("/cgi/admin/") + kCgi),
                  std::string(kXmlDeclaration) +
                      "<root><config><digitalOutput><toOut1><enable>0</enable><triggerBy><byMotion>0</byMotion>"
                      "<bySound>0</bySound><byPeriodic>0</byPeriodic><bySystemBoot>0</bySystemBoot>"
                      "<byNetworkLost>0</byNetworkLost><byIn1>0</byIn1>" +
                      c.after_in1 + "</triggerBy></toOut1></digitalOutput></config></root>");
        EXPECT_EQ(cam.stored("Event.E0.Name"), "(none)") << "a read creates nothing";
    }
}

TEST(DoCgi, ATriggerCreatesTheRuleWithTheOutputOn)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    size_t from = cam.mark("messages.log");
    XmlCgiReply r;
    fetch_xml(cam, kCgi, "?out1ByMotion=1&out1ByNetworkLost=1", r);
    EXPECT_EQ(r.at("result/code"), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Name"), "Event_DO") << "a rule at index 0 is applied";
    EXPECT_EQ(cam.stored("Event.E0.SWInput"), "M0");
    EXPECT_EQ(cam.stored("Event.E0.NetworkDisconnect"), "ND");
    EXPECT_EQ(cam.stored("Event.E0.Enabled"), "no");
    EXPECT_EQ(cam.stored("Event.E0.Schedule"), "no");
    EXPECT_EQ(cam.stored("Event.E0.AllTime"), "no");
    EXPECT_EQ(cam.stored("Event.E0.RecorderNo"), "0");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A3.Protocol"), "HW");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A3.Duration"), "5");
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/triggerBy/byMotion"), "1") << "read back from the store";
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/triggerBy/byNetworkLost"), "1");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from));
    EXPECT_EQ(setup_list(cam, "event"), "0;0;0;10;0;60;Event_DO;7f;1;000000000000;1;5;00;ffffffff,null,null,null")
        << "the same rule through the event-setup list";

    fetch_xml(cam, kCgi, "?toOut1=1&out1ByMotion=0", r);
    EXPECT_EQ(r.at("result/code"), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Enabled"), "yes");
    EXPECT_EQ(cam.stored("Event.E0.SWInput"), "x");
    fetch_xml(cam, kCgi, "", r);
    EXPECT_EQ(r.at("result/code"), "(none)") << r.raw;
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/enable"), "1");
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/triggerBy/byMotion"), "0");
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/triggerBy/byNetworkLost"), "1");
}

TEST(DoCgi, RefusedValuesAreEchoedAsTextAndStoreNothing)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    XmlCgiReply r;
    fetch_xml(cam, kCgi, "?toOut1=2&out1ByMotion=1", r);
    EXPECT_EQ(r.at("result/code"), "invalidParameter") << r.raw;
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/enable"), "2");
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/triggerBy/byMotion"), "1") << "echoed when refused";
    EXPECT_EQ(cam.stored("Event.E0.Name"), "(none)");
    fetch_xml(cam, kCgi, "?out1BySound=%3C%2FbySound%3E%3Cx%3E", r);
    EXPECT_EQ(r.at("result/code"), "invalidParameter") << r.raw;
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/triggerBy/bySound"), "</bySound><x>") << r.raw;
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/triggerBy/bySound/x"), "(none)") << "text, never markup";
}

TEST(DoCgi, AnUnsupportedDetectorIsNoField)
{
    KiropCamera cam({"--set", "Properties.FaceDetection.Detection=no"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    XmlCgiReply r;
    fetch_xml(cam, kCgi, "?out1ByFaceDetection=1", r);
    EXPECT_EQ(r.at("result/code"), "(none)") << r.raw;
    EXPECT_EQ(r.at("config/digitalOutput/toOut1/triggerBy/byFaceDetection"), "(none)");
    EXPECT_EQ(cam.stored("Event.E0.Name"), "(none)");
}

}  // namespace
