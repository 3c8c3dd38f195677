// adv_snapshot_cont.cgi through camcgi-host on a BK3110 with signed sessions: whole replies, the
// stored rule, medium and servers through configd.cgi, the event daemon's lines from the pipes.
#include "tests/events/xml_cgi_reply.h"

#include <gtest/gtest.h>

namespace {

const char kCgi[] = "adv_snapshot_cont.cgi";

const char kServersUnset[] =
    "<mail><smtpEnable1>0</smtpEnable1><smtpServer1/><smtpPort1>25</smtpPort1><smtpUser1/><smtpPass1/><receiver1/>"
    "<sender1/><smtpInterval>1</smtpInterval><smtpIgnoreTime>1</smtpIgnoreTime><smtpEncrypt>0</smtpEncrypt></mail>"
    "<ftp><ftpEnable1>0</ftpEnable1><ftpServer1/><ftpPort1>21</ftpPort1><ftpUser1/><ftpPass1/><folder1/>"
    "<ftpInterval>1</ftpInterval><ftpIgnoreTime>1</ftpIgnoreTime><passive1>0</passive1><fixFile1/></ftp>"
    "<http><httpEnable1>0</httpEnable1><httpUrl1/><httpUser1/><httpPass1/><httpInterval>1</httpInterval>"
    "<httpIgnoreTime>1</httpIgnoreTime><fixHttpFile1/></http>";

std::string snapshot_unset(const std::string &triggers)
{
    return std::string(kXmlDeclaration) + "<root><config>" + kServersUnset +
           "<snapshot><enable>0</enable><continuous>1</continuous><schedule><enable>0</enable><profileName/>"
           "<item01/><item02/><item03/><item04/><item05/><item06/><item07/><itemSize>0</itemSize></schedule>"
           "<triggerBy>" + triggers + "</triggerBy><snapTo><toFtp>0</toFtp><toSmtp>0</toSmtp><toHttp>0</toHttp>"
           "</snapTo></snapshot></config></root>";
}

TEST(SnapshotCgi, WithoutFieldsTheWholeFormAsTheCameraDetects)
{
    struct Case {
        std::vector<std::string> sets;
        const char *triggers;
    } cases[] = {
        {{},
         "<byMotion>0</byMotion><bySound>0</bySound><byPeriodic>0</byPeriodic><bySystemBoot>0</bySystemBoot>"
         "<byIn1>0</byIn1><byFaceDetection>0</byFaceDetection><byTampering>0</byTampering>"},
        {{"--set", "Properties.FaceDetection.Detection=no", "--set", "Properties.CrossLine.CrossLine=yes"},
         "<byMotion>0</byMotion><bySound>0</bySound><byPeriodic>0</byPeriodic><bySystemBoot>0</bySystemBoot>"
         "<byIn1>0</byIn1><byTampering>0</byTampering><byCrossLine>0</byCrossLine>"},
    };
    for (const Case &c : cases) {
        KiropCamera cam(c.sets);
        ASSERT_TRUE(cam.ready()) << cam.error();
        EXPECT_EQ(cam.body(std::string("/cgi/admin/") + kCgi), snapshot_unset(c.triggers));
        EXPECT_EQ(cam.stored("Recorder.R1.Name"), "Snapshot_Media") << "the first read makes the medium";
        EXPECT_EQ(cam.stored("Recorder.R1.Type"), "snapshot");
        EXPECT_EQ(cam.stored("Event.E0.Name"), "(none)") << "but no rule";
    }
}

TEST(SnapshotCgi, ARuleWithItsServerIsStoredAndReadBack)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    size_t from = cam.mark("messages.log");
    XmlCgiReply r;
    fetch_xml(cam, kCgi,
              "?enable=1&byMotion=1&toFTP=1&ftpEnable1=1&ftpServer1=ftp.example&ftpPass1=s3cretPW&fixFile1=snap"
              "&continuous=1&schedule=0&item01=1,8,0,1,18,0&itemSize=1",
              r);
    EXPECT_EQ(r.at("result/code"), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Name"), "Event_Snapshot") << "a rule at index 0 is applied";
    EXPECT_EQ(cam.stored("Event.E0.SWInput"), "M0");
    EXPECT_EQ(cam.stored("Event.E0.Schedule"), "no");
    EXPECT_EQ(cam.stored("Event.E0.SContinuous"), "1");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A4.Protocol"), "FTP");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A4.Server"), "F0");
    EXPECT_EQ(cam.stored("Event.E0.RecorderNo"), "1");
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), "Snapshot_Media");
    EXPECT_EQ(cam.stored("EventServers.FTP.F0.Enabled"), "yes");
    EXPECT_EQ(cam.stored("EventServers.FTP.F0.FileNamePrefix"), "snap");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from)) << "the event daemon hears of the rule";
    EXPECT_EQ(r.raw.find("s3cretPW"), std::string::npos) << "no password echoed";

    fetch_xml(cam, kCgi, "", r);
    EXPECT_EQ(r.at("result/code"), "(none)") << r.raw;
    EXPECT_EQ(r.at("config/snapshot/enable"), "1");
    EXPECT_EQ(r.at("config/snapshot/continuous"), "1");
    EXPECT_EQ(r.at("config/snapshot/schedule/enable"), "0");
    EXPECT_EQ(r.at("config/snapshot/schedule/profileName"), "Event_Snapshot");
    EXPECT_EQ(r.at("config/snapshot/schedule/item01"), "1,8,0,1,18,0");
    EXPECT_EQ(r.at("config/snapshot/schedule/itemSize"), "1");
    EXPECT_EQ(r.at("config/snapshot/triggerBy/byMotion"), "1");
    EXPECT_EQ(r.at("config/snapshot/snapTo/toFtp"), "1");
    EXPECT_EQ(r.at("config/ftp/ftpEnable1"), "1");
    EXPECT_EQ(r.at("config/ftp/ftpServer1"), "ftp.example");
    EXPECT_EQ(r.at("config/ftp/ftpPass1"), "");
    EXPECT_EQ(r.at("config/ftp/fixFile1"), "snap");

    fetch_xml(cam, kCgi, "?continuous=0", r);
    EXPECT_EQ(r.at("result/code"), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.SContinuous"), "0") << "the switch is kept although nothing else changed";

    // The same entries through the event-setup lists.
    EXPECT_EQ(setup_list(cam, "event"), "0;1;0;10;0;60;Event_Snapshot;02;1;080000180000;0;5;10;fff0ffff,null,null,null");
    std::string profile = std::to_string(std::stoi(cam.stored("Recorder.R1.ProfileNo")) - 1);
    EXPECT_EQ(setup_list(cam, "media"), "0;0;Snapshot_Media;" + profile + ";1;1;0;;,null,null,null,null");
    std::string servers = setup_list(cam, "server");
    ASSERT_EQ(servers.rfind("null,null,null,", 0), 0u) << servers;
    EXPECT_EQ(plain_fields(servers.substr(15), {4, 5}), "3;1;Event_Ftp;*;*;ftp.example;21;;;;0;;;");
}

TEST(SnapshotCgi, AValueTheSchemaRefusesKeepsTheContinuousSwitch)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    XmlCgiReply r;
    fetch_xml(cam, kCgi, "?enable=1&continuous=1&schedule=0", r);
    ASSERT_EQ(cam.stored("Event.E0.SContinuous"), "1") << r.raw;
    // The SMTP handler takes a server name that the store's host name rule refuses.
    fetch_xml(cam, kCgi, "?enable=0&continuous=0&smtpEnable1=1&smtpServer1=-mail", r);
    EXPECT_EQ(r.at("result/code"), "invalidParameter") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.SContinuous"), "1") << "the direct write waits for the apply";
    EXPECT_EQ(cam.stored("Event.E0.Enabled"), "yes");
    EXPECT_EQ(cam.stored("SMTP.Enabled"), "no");
    EXPECT_EQ(cam.stored("SMTP.MailServer1"), "");
}

TEST(SnapshotCgi, RefusalsStoreNothingAndEchoWhatTheFormEchoes)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    const char *refused[] = {
        "?schedule=1&continuous=1&enable=1",
        "?continuous=2&enable=1",
        "?itemSize=x&enable=1",
        "?itemSize=4294967296&enable=1",
        "?itemSize=3&item01=1,8,0,1,18,0&enable=1",
        "?enable=1&smtpEnable1=1&smtpServer1=bad$name&smtpEncrypt=2",
        "?enable=1&ftpEnable1=1&ftpPort1=0",
        "?enable=1&httpEnable1=1&fixHttpFile1=a/b",
    };
    XmlCgiReply r;
    for (const char *q : refused) {
        SCOPED_TRACE(q);
        fetch_xml(cam, kCgi, q, r);
        EXPECT_EQ(r.at("result/code"), "invalidParameter") << r.raw;
        EXPECT_EQ(cam.stored("Event.E0.Name"), "(none)") << "no rule";
        EXPECT_EQ(cam.stored("SMTP.Enabled"), "no") << "no direct write either";
        EXPECT_EQ(cam.stored("SMTP.Brask.Encrpty"), "");
        EXPECT_EQ(cam.stored("EventServers.FTP.F0.Enabled"), "(none)");
        EXPECT_EQ(cam.stored("EventServers.HTTP.H0.Enabled"), "(none)");
        EXPECT_EQ(r.at("config/snapshot/enable"), "1") << "enable is echoed";
    }
    fetch_xml(cam, kCgi, "?continuous=2&smtpPass1=s3cretPW&smtpServer1=%3Cb%3E&ftpServer1=%3Ci%3E&byMotion=7", r);
    EXPECT_EQ(r.at("config/snapshot/continuous"), "2");
    EXPECT_EQ(r.at("config/snapshot/schedule/enable"), "0") << "the stored switch";
    EXPECT_EQ(r.at("config/snapshot/triggerBy/byMotion"), "7") << "a refused trigger is echoed";
    EXPECT_EQ(r.at("config/mail/smtpPass1"), "");
    EXPECT_EQ(r.raw.find("s3cretPW"), std::string::npos);
    EXPECT_NE(r.raw.find("<smtpServer1>&lt;b&gt;</smtpServer1>"), std::string::npos) << "text, never markup: " << r.raw;
    EXPECT_NE(r.raw.find("<ftpServer1>&lt;i&gt;</ftpServer1>"), std::string::npos) << r.raw;

    fetch_xml(cam, kCgi, "?schedule=0&continuous=0&enable=0", r);
    EXPECT_EQ(r.at("result/code"), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Name"), "Event_Snapshot");
}

TEST(SnapshotCgi, EncryptionFallsBackToSslAndAPlainReadTakesNoMediumInUse)
{
    std::vector<std::string> sets = {"--set", "SMTP.SSL=yes"};
    for (int n = 1; n <= 5; ++n)
        for (const std::string &kv : {std::string("Enable=yes"), std::string("Type=avi"), "Name=Clip" + std::to_string(n)})
            sets.insert(sets.end(), {"--set", "Recorder.R" + std::to_string(n) + "." + kv});
    KiropCamera cam(sets);
    ASSERT_TRUE(cam.ready()) << cam.error();
    XmlCgiReply r;
    fetch_xml(cam, kCgi, "", r);
    EXPECT_EQ(r.at("result/code"), "(none)") << r.raw;
    EXPECT_EQ(r.at("config/mail/smtpEncrypt"), "1");
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), "Clip1") << "every slot in use: nothing is replaced";
    EXPECT_EQ(cam.stored("Recorder.R1.Type"), "avi");
}

}  // namespace
