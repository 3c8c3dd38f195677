// videoclip.cgi through camcgi-host on a BK3110 with signed sessions: whole replies, the stored
// rule, medium and servers through configd.cgi.
#include "tests/events/xml_cgi_reply.h"

#include <gtest/gtest.h>

namespace {

const char kCgi[] = "videoclip.cgi";

TEST(VideoClipCgi, WithoutFieldsTheWholeFormWithTheResultInsideConfig)
{
    KiropCamera cam({"--set", "Properties.CrossLine.CrossLine=yes"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string servers =
        "<mail><smtpEnable1>0</smtpEnable1><smtpServer1/><smtpPort1>25</smtpPort1><smtpUser1/><smtpPass1/>"
        "<receiver1/><sender1/><smtpInterval>1</smtpInterval><smtpIgnoreTime>1</smtpIgnoreTime>"
        "<smtpEncrypt>0</smtpEncrypt></mail><ftp><ftpEnable1>0</ftpEnable1><ftpServer1/><ftpPort1>21</ftpPort1>"
        "<ftpUser1/><ftpPass1/><folder1/><ftpInterval>1</ftpInterval><ftpIgnoreTime>1</ftpIgnoreTime>"
        "<passive1>0</passive1><fixFile1/></ftp><http><httpEnable1>0</httpEnable1><httpUrl1/><httpUser1/>"
        "<httpPass1/><httpInterval>1</httpInterval><httpIgnoreTime>1</httpIgnoreTime><fixHttpFile1/></http>";
    EXPECT_EQ(cam.body(std::string("/cgi/admin/") + kCgi),
              std::string(kXmlDeclaration) +
                  "<root><config><videoclip><vclipEnable>0</vclipEnable><profileID>0</profileID>"
                  "<prerecord>0</prerecord><maxrecord>0</maxrecord><fileFormat>0</fileFormat>"
                  "<continuous>1</continuous><schedule><enable>0</enable><profileName/><item01/><item02/><item03/>"
                  "<item04/><item05/><item06/><item07/><itemSize>0</itemSize></schedule><triggerBy>"
                  "<byMotion>0</byMotion><bySound>0</bySound><byPeriodic>0</byPeriodic><bySystemBoot>0</bySystemBoot>"
                  "<byIn1>0</byIn1><byFaceDetection>0</byFaceDetection><byTampering>0</byTampering>"
                  "<byCrossLine>0</byCrossLine></triggerBy><videoClipTo><toFtp>0</toFtp><toSmtp>0</toSmtp>"
                  "<toHttp>0</toHttp></videoClipTo>" +
                  servers + "</videoclip></config></root>");
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), "") << "a read creates nothing";

    KiropCamera plain({"--set", "Properties.FaceDetection.Detection=no"});
    ASSERT_TRUE(plain.ready()) << plain.error();
    XmlCgiReply without;
    fetch_xml(plain, kCgi, "", without);
    EXPECT_EQ(without.child_names("config/videoclip/triggerBy"), "byMotion bySound byPeriodic bySystemBoot byIn1 byTampering")
        << "neither face nor cross-line detection: " << without.raw;
    EXPECT_EQ(without.raw.find("<byTampering>0</byTampering></triggerBy><videoClipTo>"), without.raw.find("<byTampering>"));

    XmlCgiReply r;
    fetch_xml(cam, kCgi, "?byMotion=1", r);
    EXPECT_EQ(r.at("config/result/code"), "ok") << r.raw;
    EXPECT_EQ(r.child_names("config"), "result videoclip");
}

TEST(VideoClipCgi, TheClipLengthIsPreAndPostTrigger)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    size_t from = cam.mark("messages.log");
    XmlCgiReply r;
    fetch_xml(cam, kCgi, "?vclipEnable=1&byMotion=1&toSmtp=1&prerecord=5&maxrecord=20&fileFormat=1", r);
    EXPECT_EQ(r.at("config/result/code"), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Name"), "Event_VideoClip") << "a rule at index 0 is applied";
    EXPECT_EQ(cam.stored("Event.E0.RecorderNo"), "1");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A5.Protocol"), "SMTP");
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), "VideoClip_Media");
    EXPECT_EQ(cam.stored("Recorder.R1.Type"), "mp4");
    EXPECT_EQ(cam.stored("Recorder.R1.PreTriggerSize"), "5");
    EXPECT_EQ(cam.stored("Recorder.R1.PostTriggerSize"), "15");
    EXPECT_EQ(cam.stored("Recorder.R1.BestEffortDuration"), "20");
    EXPECT_EQ(cam.stored("Recorder.R1.MaxFileSize"), "3072");
    EXPECT_EQ(cam.stored("Recorder.R1.Recycle"), "no");
    EXPECT_EQ(cam.stored("Recorder.R1.MaxFreeSpace"), "1000");
    EXPECT_EQ(cam.stored("Recorder.R1.RecordPath"), "/tmp");
    EXPECT_EQ(cam.stored("SMTP.Name"), "Event_Smtp") << "the mail server is named with the rule";
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from));

    fetch_xml(cam, kCgi, "", r);
    EXPECT_EQ(r.at("config/result/code"), "(none)") << r.raw;
    EXPECT_EQ(r.at("config/videoclip/fileFormat"), "1");
    EXPECT_EQ(r.at("config/videoclip/prerecord"), "5");
    EXPECT_EQ(r.at("config/videoclip/maxrecord"), "20");
    EXPECT_EQ(r.at("config/videoclip/videoClipTo/toSmtp"), "1");
    EXPECT_EQ(r.at("config/videoclip/schedule/profileName"), "Event_VideoClip");

    // The same entries through the event-setup lists.
    EXPECT_EQ(setup_list(cam, "event"), "0;1;0;10;0;60;Event_VideoClip;7f;1;000000000000;0;5;20;ff0fffff,null,null,null");
    std::string profile = std::to_string(std::stoi(cam.stored("Recorder.R1.ProfileNo")) - 1);
    EXPECT_EQ(setup_list(cam, "media"), "0;1;VideoClip_Media;" + profile + ";5;15;;3072;,null,null,null,null");

    fetch_xml(cam, kCgi, "?maxrecord=3&prerecord=5", r);
    EXPECT_EQ(r.at("config/result/code"), "invalidParameter") << "a post-trigger of -2: " << r.raw;
    EXPECT_EQ(cam.stored("Recorder.R1.PreTriggerSize"), "5");
}

TEST(VideoClipCgi, SwitchesAndProfilesRefusedOrTaken)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    XmlCgiReply r;
    // A snapshot medium's profile is free for a clip; an event recording's is not.
    fetch_xml(cam, "adv_snapshot_cont.cgi", "", r);
    ASSERT_EQ(cam.stored("Recorder.R1.Type"), "snapshot");
    std::string snapshot_profile = cam.stored("Recorder.R1.ProfileNo");
    fetch_xml(cam, kCgi, "?byMotion=1&profileID=" + snapshot_profile, r);
    EXPECT_EQ(r.at("config/result/code"), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Recorder.R2.ProfileNo"), snapshot_profile);
    fetch_xml(cam, "recorder.cgi", "?byMotion=1&prerecord=3", r);
    ASSERT_EQ(cam.stored("Recorder.R3.Name"), "Record_Media");
    std::string video_profile = cam.stored("Recorder.R3.ProfileNo");
    ASSERT_NE(video_profile, snapshot_profile);

    struct Case {
        std::string query;
        const char *code;
    } cases[] = {
        {"?profileID=" + video_profile, "invalidParameter"},
        {"?profileID=x", "invalidParameter"},
        {"?profileID=" + std::to_string(4294967296L + std::stol(video_profile)), "invalidParameter"},
        {"?itemSize=4294967296&byMotion=1", "invalidParameter"},
        {"?fileFormat=2", "invalidParameter"},
        {"?continuous=0&schedule=0&byMotion=1", "invalidParameter"},
        {"?continuous=1&schedule=1&byMotion=1", "invalidParameter"},
        {"?continuous=2&byMotion=1", "invalidParameter"},
        {"?itemSize=x&byMotion=1", "invalidParameter"},
        {"?byMotion=1&smtpServer1=bad$name", "invalidParameter"},
        {"?continuous=1&schedule=0&byMotion=1", "ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        std::string before = cam.stored("Event.E0.Schedule") + cam.stored("Recorder.R2.ProfileNo");
        fetch_xml(cam, kCgi, c.query, r);
        EXPECT_EQ(r.at("config/result/code"), c.code) << r.raw;
        if (std::string(c.code) != "ok") {
            EXPECT_EQ(cam.stored("Event.E0.Schedule") + cam.stored("Recorder.R2.ProfileNo"), before) << "nothing stored";
        }
    }
    EXPECT_EQ(cam.stored("Event.E0.Name"), "Event_VideoClip");
    EXPECT_EQ(cam.stored("Recorder.R2.ProfileNo"), snapshot_profile) << "the refused profile is not taken";

    // continuous alone sets the schedule switch it complements, so the form reads back as sent.
    for (const char *c : {"1", "0"}) {
        fetch_xml(cam, kCgi, std::string("?byMotion=1&continuous=") + c, r);
        EXPECT_EQ(r.at("config/result/code"), "ok") << r.raw;
        fetch_xml(cam, kCgi, "", r);
        EXPECT_EQ(r.at("config/videoclip/continuous"), c);
        EXPECT_EQ(r.at("config/videoclip/schedule/enable"), std::string(c) == "1" ? "0" : "1");
    }
}

TEST(VideoClipCgi, AMailServerAloneIsNamedAndAnsweredOk)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    XmlCgiReply r;
    fetch_xml(cam, kCgi, "?smtpServer1=mail.example&smtpPass1=s3cretPW", r);
    EXPECT_EQ(r.at("config/result/code"), "ok") << r.raw;
    EXPECT_EQ(cam.stored("SMTP.Name"), "Event_Smtp");
    EXPECT_EQ(cam.stored("SMTP.MailServer1"), "mail.example");
    EXPECT_EQ(cam.stored("SMTP.Enabled"), "no") << "sent without smtpEnable1";
    EXPECT_EQ(r.at("config/videoclip/mail/smtpServer1"), "mail.example");
    EXPECT_EQ(r.raw.find("s3cretPW"), std::string::npos);
    EXPECT_EQ(cam.stored("Event.E0.Name"), "(none)");
    std::string servers = setup_list(cam, "server");
    ASSERT_EQ(servers.rfind("null,null,", 0), 0u) << servers;
    EXPECT_EQ(plain_fields(servers.substr(10), {4, 5, 8, 9}), "2;0;Event_Smtp;*;*;mail.example;25;*;*;;;;;0,null")
        << "the named server through the event-setup list";
}

TEST(VideoClipCgi, AValueTheSchemaRefusesStoresNothing)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    XmlCgiReply r;
    // The SMTP handler takes a server name that the store's host name rule refuses.
    fetch_xml(cam, kCgi, "?byMotion=1&prerecord=5&smtpEnable1=1&smtpServer1=-mail", r);
    EXPECT_EQ(r.at("config/result/code"), "invalidParameter") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Name"), "(none)");
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), "");
    EXPECT_EQ(cam.stored("SMTP.Enabled"), "no");
    EXPECT_EQ(cam.stored("SMTP.Name"), "");
}

}  // namespace
