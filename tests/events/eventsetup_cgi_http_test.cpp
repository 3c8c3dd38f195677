// eventsetup.cgi through camcgi-host on a BK3110 with a signed administrator session: the four
// lists byte for byte after updates of each kind, deletes clearing references, refusals that
// change nothing, and the event daemon's lines from the simulated pipes.
#include "tests/kirop/kirop_camera.h"

#include <gtest/gtest.h>

namespace {

const std::string kSetup = "/config/eventsetup.cgi";
const std::string kOk = "result=OK\r\n\n\r\n", kError = "result=ERROR\r\n\n\r\n";

std::string list(KiropCamera &cam, const std::string &type)
{
    return cam.body(kSetup + "?action=get&type=" + type);
}

std::string update(KiropCamera &cam, const std::string &type, const std::string &record)
{
    return cam.body(kSetup + "?action=update&type=" + type + "&data=" + query_escape(record));
}

std::string remove(KiropCamera &cam, const std::string &type, const std::string &id)
{
    return cam.body(kSetup + "?action=delete&type=" + type + "&id=" + query_escape(id));
}

TEST(EventSetupCgi, AFreshCameraListsEmptySlotsAndTypesChooseTheirLines)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(list(cam, "all"), "ServerList=null,null,null,null\r\nMediaList=null,null,null,null,null\r\n"
                                "EventList=null,null,null,null\r\nRecordingList=null,null\r\n\n\r\n");
    EXPECT_EQ(list(cam, "MEDIA"), "MediaList=null,null,null,null,null\r\n\n\r\n");
    EXPECT_EQ(list(cam, "servermedia"), "ServerList=null,null,null,null\r\n\n\r\n") << "the first word wins";
    EXPECT_EQ(list(cam, "other"), "\n\r\n");
    EXPECT_EQ(cam.body(kSetup + "?action=get"), "\n\r\n");
    EXPECT_EQ(cam.body(kSetup + "?action=update&data=0:4:x:::::::::::"), kError) << "no type";
    EXPECT_EQ(cam.body(kSetup + "?action=other&type=server"), kError);
    EXPECT_EQ(cam.body(kSetup), kError);
}

TEST(EventSetupCgi, ServersListedWithEncipheredFieldsAndDeletedWithTheirReferences)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    KiropClient &a = cam.admin();
    EXPECT_EQ(update(cam, "server", "0:4:Event_SD:::::::::::"), kOk);
    EXPECT_EQ(list(cam, "server"), "ServerList=0;4;Event_SD;;;;;;;;;;;,null,null,null\r\n\n\r\n");

    std::string smtp = "9:0:Mail:" + a.encipher("mailer") + ":" + a.encipher("secret") + ":smtp.example.com:25:" +
                       a.encipher("cam@example.com") + ":" + a.encipher("a@example.com|b@example.com") + ":::::1";
    EXPECT_EQ(update(cam, "server", smtp), kOk);
    EXPECT_EQ(cam.stored("SMTP.ToMail"), "a@example.com,b@example.com");
    EXPECT_EQ(cam.stored("SMTP.Authentication.A0.UserName"), "mailer");
    EXPECT_EQ(cam.stored("SMTP.SSL"), "yes");
    EXPECT_EQ(update(cam, "server", "3:1:Ftp:" + a.encipher("u") + ":" + a.encipher("p") + ":ftp.example.com:21::::1:::"),
              kOk);
    EXPECT_EQ(cam.stored("EventServers.FTP.F0.Login"), "u");
    EXPECT_EQ(cam.stored("EventServers.FTP.F0.Passive"), "yes");
    EXPECT_EQ(cam.stored("EventServers.FTP.F0.IgnoreTime"), "1");
    EXPECT_EQ(update(cam, "server", "1:3:Nas:" + a.encipher("smb") + ":" + a.encipher("pw") +
                                        ":\\\\nas\\video\\cam\\day::::::::"),
              kOk);
    EXPECT_EQ(cam.stored("Storage.S1.Address"), "nas");
    EXPECT_EQ(cam.stored("Storage.S1.Path"), "video");
    EXPECT_EQ(cam.stored("Storage.S1.Folder"), "cam/day");

    KiropLines lines = kirop_lines(list(cam, "server"));
    ASSERT_TRUE(lines.terminated);
    std::string servers = lines.value("ServerList").value_or("");
    std::vector<std::string> records;
    for (size_t from = 0, to; from <= servers.size(); from = to + 1) {
        to = servers.find(',', from);
        to = to == std::string::npos ? servers.size() : to;
        records.push_back(servers.substr(from, to - from));
    }
    ASSERT_EQ(records.size(), 4u) << servers;
    auto field = [](const std::string &r, int n) {
        size_t from = 0;
        for (int i = 1; i < n; ++i)
            from = r.find(';', from) + 1;
        return r.substr(from, r.find(';', from) - from);
    };
    EXPECT_EQ(records[0], "0;4;Event_SD;;;;;;;;;;;");
    EXPECT_EQ(a.decipher(field(records[1], 4)).value_or("?"), "smb");
    EXPECT_EQ(field(records[1], 6), "\\\\nas\\video\\cam\\day");
    EXPECT_EQ(a.decipher(field(records[2], 9)).value_or("?"), "a@example.com|b@example.com");
    EXPECT_EQ(field(records[2], 1) + field(records[2], 2) + field(records[2], 14), "201");
    EXPECT_EQ(a.decipher(field(records[3], 5)).value_or("?"), "p");
    EXPECT_EQ(field(records[3], 1) + ";" + field(records[3], 11), "3;1");

    // A rule sending to every server, then the servers deleted one by one.
    EXPECT_EQ(update(cam, "event", "0:1:0:0:0:0:Rule:7f:0:000000000000:0::f0:0f0ff0ff"), kOk);
    EXPECT_EQ(cam.stored("Event.E0.Actions.A4.Server"), "F0");
    size_t from = cam.mark("messages.log");
    EXPECT_EQ(remove(cam, "server", "3"), kOk);
    EXPECT_EQ(cam.stored("EventServers.FTP.F0.Name"), "(none)");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A4.Protocol"), "");
    EXPECT_EQ(remove(cam, "server", "2"), kOk);
    EXPECT_EQ(cam.stored("SMTP.Name"), "");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A5.Attached"), "yes");
    EXPECT_EQ(remove(cam, "server", "0"), kOk);
    EXPECT_EQ(remove(cam, "server", "1"), kOk);
    EXPECT_EQ(list(cam, "server"), "ServerList=null,null,null,null\r\n\n\r\n");
    EXPECT_EQ(list(cam, "event"), "EventList=0;1;0;0;0;0;Rule;7f;0;000000000000;0;5;00;fffff0ff,null,null,null\r\n\n\r\n");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from)) << "the event daemon hears of the rules";

    // The deciphered passwords reach no log and no output of the host.
    EXPECT_EQ(update(cam, "server", "1:3:Nas:" + a.encipher("smb") + ":" + a.encipher("s3cretPW") + ":\\\\nas\\v::::::::"),
              kOk);
    cam.host().stop();  // the change handlers run after the reply; stopping waits for them
    for (const char *name : {"messages.log", "commands.log"})
        for (const std::string &line : cam.log(name))
            for (const char *secret : {"secret", "s3cretPW"})
                EXPECT_EQ(line.find(secret), std::string::npos) << name << ": " << line;
    EXPECT_EQ(cam.host().output().find("s3cretPW"), std::string::npos);
    EXPECT_EQ(cam.host().output().find("secret"), std::string::npos);
}

TEST(EventSetupCgi, MediaRulesAndRecordingsListedAsUpdatedAndDeleted)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(update(cam, "media", "2:0:Snap:0:1:2:1::snap"), kOk);
    EXPECT_EQ(update(cam, "media", "0:1:Clip:1:3:4:0:15001:clip"), kOk);
    EXPECT_EQ(update(cam, "media", "1:2:Log:5:5:5:1:5:x"), kOk);
    EXPECT_EQ(cam.stored("Recorder.R3.BestEffortDuration"), "3");
    EXPECT_EQ(cam.stored("Recorder.R1.RecordPath"), "/mnt/sd") << "a clip above the size threshold";
    EXPECT_EQ(cam.stored("Recorder.R3.RecordPath"), "/tmp");
    EXPECT_EQ(list(cam, "media"), "MediaList=0;1;Clip;1;3;4;;15001;clip,1;2;Log;;;;;;,2;0;Snap;0;1;2;1;;snap,null,null\r\n\n\r\n");

    size_t from = cam.mark("messages.log");
    EXPECT_EQ(update(cam, "event", "2:1:1:5:7:60:Faces:3e:1:080000180000:1:9:80:2fffffff"), kOk);
    EXPECT_EQ(cam.stored("Event.E2.FaceDetection"), "FD");
    EXPECT_EQ(cam.stored("Event.E2.SWInput"), "");
    EXPECT_EQ(cam.stored("Event.E2.Starttime"), "8:0");
    EXPECT_EQ(cam.stored("Event.E2.Duration"), "10:0");
    EXPECT_EQ(cam.stored("Event.E2.Weekdays"), "0111110");
    EXPECT_EQ(cam.stored("Event.E2.Actions.A9.RecorderNo"), "3");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from));
    EXPECT_EQ(update(cam, "event", "0:0:2:0:5:0:Night:01:0:220000020000:0::00:f"), kOk);
    EXPECT_EQ(cam.stored("Event.E0.Duration"), "4:0");
    EXPECT_EQ(cam.stored("Event.E0.Type"), "T");
    EXPECT_EQ(cam.stored("Event.E0.SysReboot"), "x") << "code 5 sets no trigger";
    EXPECT_EQ(cam.stored("Event.E0.Actions.A3.Duration"), "5");
    EXPECT_EQ(update(cam, "event", "1:1:0:0:0:0:Whole:7f:1:101500101500:0:0:00:ffffffff"), kOk);
    EXPECT_EQ(cam.stored("Event.E1.Duration"), "24:0") << "the same start and end is the whole day";
    const std::string rules = "EventList=0;0;2;0;0;0;Night;01;0;220000020000;0;5;00;ffffffff,"
                              "1;1;0;0;0;0;Whole;7f;1;101500101500;0;0;00;ffffffff,"
                              "2;1;1;5;7;60;Faces;3e;1;080000180000;1;9;80;2fffffff,null\r\n\n\r\n";
    EXPECT_EQ(list(cam, "event"), rules);

    EXPECT_EQ(update(cam, "recording", "1:1:2:0:Always:7f:0:083000240000:2:500:600:rec:1"), kOk);
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.RecordPath"), "/mnt/sd/BK3110-3C4D5E/");
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.MaxFileSize"), "-1");
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.Priority"), "highest");
    EXPECT_EQ(list(cam, "recording"), "RecordingList=null,1;1;2;0;Always;7f;0;083000240000;2;500;600;rec;1\r\n\n\r\n");

    // Deleting medium 3 clears the rule's reference to it; the medium's other keys stay.
    EXPECT_EQ(remove(cam, "media", "2"), kOk);
    EXPECT_EQ(cam.stored("Recorder.R3.Name"), "Snap");
    EXPECT_EQ(cam.stored("Event.E2.Actions.A9.RecorderNo"), "0");
    EXPECT_EQ(list(cam, "media"), "MediaList=0;1;Clip;1;3;4;;15001;clip,1;2;Log;;;;;;,null,null,null\r\n\n\r\n");
    EXPECT_EQ(remove(cam, "media", "5"), kOk) << "delete reaches slot 6";
    EXPECT_EQ(remove(cam, "event", "1"), kOk);
    EXPECT_EQ(cam.stored("Event.E1.Name"), "(none)");
    EXPECT_EQ(remove(cam, "recording", "1"), kOk);
    EXPECT_EQ(list(cam, "recording"), "RecordingList=null,null\r\n\n\r\n");
}

TEST(EventSetupCgi, RefusedChangesAnswerErrorAndStoreNothing)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(update(cam, "media", "0:0:Snap:0:1:2:1::snap"), kOk);
    EXPECT_EQ(update(cam, "event", "0:1:0:0:0:0:Rule:7f:0:000000000000:0::80:0fffffff"), kOk);
    EXPECT_EQ(update(cam, "recording", "0:1:0:0:Rec:7f:0:000000240000:2:500:600:rec:1"), kOk);
    const std::string before = list(cam, "all");
    struct Case {
        const char *type, *record;
    } updates[] = {
        {"server", "8:1:Ftp:::ftp.example.com:21::::1::::"},  // FTP ids are 3 to 7
        {"server", "x:1:Ftp:::ftp.example.com:21::::1::::"},
        {"server", "0:5:X:::::::::::"},                        // no such type
        {"server", "0:4:Event_SD::::::::::"},                  // 13 fields
        {"server", "1:3:Nas:::\\\\nas\\video\\..\\etc::::::::"},
        {"server", "1:3:Nas:::\\\\nas\\video\\a\\\\b::::::::"},
        {"server", "0:4:SD;forged:::::::::::"},
        {"server", "2:0:Mail:::mail_1.example.com:25::::::::1"},  // a mail server the store refuses
        {"media", "5:0:Snap:0:1:2:1::snap"},                   // media update ids are 0 to 4
        {"media", "x:0:Snap:0:1:2:1::snap"},
        {"media", "1:3:Snap:0:1:2:1::snap"},                   // no such media type
        {"media", "1:0:Snap:0:1:2:1::a/b"},
        {"media", "1:0:a,b:0:1:2:1::snap"},
        {"event", "4:1:0:0:0:0:Rule:7f:0:000000000000:0::80:0fffffff"},
        {"event", "x:1:0:0:0:0:Rule:7f:0:000000000000:0::80:0fffffff"},
        {"event", "1:1:0:0:0:0:Ru\x01le:7f:0:000000000000:0::80:0fffffff"},
        {"event", "0:1:0:0:0:0:Rule:7f:0:-1-1-1-1-1-1:0::80:0fffffff"},
        {"event", "0:1:0:0:0:0:Rule:7f:0:990000100000:0::80:0fffffff"},
        {"recording", "2:1:0:0:Rec:7f:0:000000240000:2:500:600:rec:1"},
        {"recording", "x:1:0:0:Rec:7f:0:000000240000:2:500:600:rec:1"},
        {"recording", "1:1:0:0:Rec:7f:0:000000240000:2:500:600:../rec:1"},
        {"recording", "0:1:0:0:Rec:7f:0:0800ab240000:2:500:600:rec:1"},
        {"recording", ""},
        {"recording", "norecord"},
    };
    for (const Case &c : updates)
        EXPECT_EQ(update(cam, c.type, c.record), kError) << c.type << " " << c.record;
    for (const char *type : {"server", "media", "event", "recording"})
        for (const char *id : {"x", "", "99", "-1"})
            EXPECT_EQ(remove(cam, type, id), kError) << type << " " << id;
    EXPECT_EQ(list(cam, "all"), before);
    EXPECT_EQ(cam.stored("Storage.S1.Name"), "");
    EXPECT_EQ(cam.stored("SMTP.Authentication.A0.Enabled"), "no") << "nothing of a refused queue stays";
}

// A mount directory holds a path by whole segments, and an empty one holds nothing: in the
// recordings' destination and in what a storage delete clears.
TEST(EventSetupCgi, StorageDeletesClearOnlyTheRecordingsInTheirMountDirectory)
{
    KiropCamera cam({"--set", "Storage.S1.MountDir=", "--set", "ContinuousRecording.C1.Name=Sibling", "--set",
                     "ContinuousRecording.C1.RecordPath=/mnt/sdx/rec/"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(update(cam, "recording", "1:1:0:0:OnSd:7f:1:000000240000:2:500:600:rec:0"), kOk);
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.RecordPath"), "/mnt/sd/BK3110-3C4D5E/");
    const std::string sibling = "0;0;0;;Sibling;7f;1;000000240000;0;0;300;;1";  // 00:00 to 24:00 in twelve digits
    EXPECT_EQ(list(cam, "recording"),
              "RecordingList=" + sibling + ",1;1;0;0;OnSd;7f;1;000000240000;2;500;600;rec;0\r\n\n\r\n");

    EXPECT_EQ(remove(cam, "server", "1"), kOk);
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), "/mnt/sdx/rec/") << "an empty mount directory holds nothing";
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.RecordPath"), "/mnt/sd/BK3110-3C4D5E/");
    EXPECT_EQ(remove(cam, "server", "0"), kOk);
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), "/mnt/sdx/rec/") << "/mnt/sdx is not below /mnt/sd";
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.RecordPath"), "");
    EXPECT_EQ(cam.stored("Storage.S0.MountDir"), "/mnt/sd");
    EXPECT_EQ(list(cam, "recording"),
              "RecordingList=" + sibling + ",1;1;0;0;OnSd;7f;1;000000240000;0;500;600;rec;0\r\n\n\r\n");
}

// Stored texts the other APIs let in: a list line is never cut, and no value breaks a line.
TEST(EventSetupCgi, ListsKeepLongLinesWholeAndLineBreaksInsideTheirField)
{
    const std::string name(2100, 'n');
    KiropCamera cam({"--set", "Storage.S0.Name=" + name, "--set", "Storage.S1.Name=" + name, "--set",
                     "Event.E1.Name=Two\r\nLines"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    KiropLines servers = kirop_lines(list(cam, "server"));
    EXPECT_TRUE(servers.terminated);
    std::string line = servers.value("ServerList").value_or("");
    const std::string head = "0;4;" + name + ";;;;;;;;;;;,1;3;" + name + ";", tail = ";\\\\\\;;;;;;;;,null,null";
    EXPECT_GT(line.size(), 4096u);
    EXPECT_EQ(line.substr(0, head.size()), head) << "the first records whole";
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << "the line ends with its last slot";
    KiropLines lines = kirop_lines(list(cam, "event"));
    EXPECT_TRUE(lines.terminated);
    ASSERT_EQ(lines.keys(), std::vector<std::string>{"EventList"});
    EXPECT_NE(lines.value("EventList")->find(";Two\\r\\nLines;"), std::string::npos) << *lines.value("EventList");

    EXPECT_EQ(update(cam, "media", "0:1:Clip:0:1:2:0:15000:clip"), kOk);
    EXPECT_EQ(cam.stored("Recorder.R1.RecordPath"), "/tmp") << "a clip at the size threshold stays in /tmp";
}

}  // namespace
