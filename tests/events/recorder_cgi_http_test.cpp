// recorder.cgi through camcgi-host on a BK3110 with signed sessions: replies read back as XML,
// the stored model through configd.cgi, the event daemon's lines from the simulated pipes.
#include "platform/xml_document.h"
#include "tests/kirop/kirop_camera.h"

#include <gtest/gtest.h>

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The element on a "/"-separated path from the root, the root's own name first.
XmlElement element_at(const XmlDocument &doc, const std::string &path)
{
    XmlElement e = doc.root();
    size_t from = path.find('/');
    if (!e || e.name() != path.substr(0, from))
        return XmlElement();
    while (e && from != std::string::npos) {
        size_t to = path.find('/', from + 1);
        e = e.first_child(path.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1));
        from = to;
    }
    return e;
}

struct Reply {
    std::string raw;
    std::optional<XmlDocument> doc;
    std::string at(const std::string &path) const
    {
        XmlElement e = doc ? element_at(*doc, "root/" + path) : XmlElement();
        return e ? e.text() : "(none)";
    }
    std::string code() const { return at("result/code"); }
    // The names of the children of the element on path, in order, separated by blanks.
    std::string child_names(const std::string &path) const
    {
        std::string names;
        XmlElement e = doc ? element_at(*doc, path) : XmlElement();
        for (XmlElement c = e ? e.first_child() : XmlElement(); c; c = c.next_sibling())
            names += (names.empty() ? "" : " ") + c.name();
        return names;
    }
};

void fetch(KiropCamera &cam, const std::string &query, Reply &r)
{
    r.raw = cam.body("/cgi/admin/recorder.cgi" + query);
    ASSERT_EQ(r.raw.rfind(kDeclaration, 0), 0u) << r.raw;
    r.doc = XmlDocument::parse(r.raw);
    ASSERT_TRUE(r.doc) << r.raw;
}

TEST(RecorderCgi, WithoutFieldsANewCameraShowsContinuousAndNothingStored)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    Reply r;
    fetch(cam, "", r);
    EXPECT_EQ(r.code(), "(none)") << r.raw;
    EXPECT_EQ(r.at("config/record/continuous"), "1");
    EXPECT_EQ(r.at("config/record/enable"), "0");
    EXPECT_EQ(r.at("config/record/schedule/item01"), "");
    EXPECT_EQ(r.at("config/record/recordTo/toSamba/password"), "");
    EXPECT_EQ(r.child_names("root/config/record/triggerBy"),
              "byMotion bySound byPeriodic bySystemBoot byIn1 byFaceDetection byTampering")
        << "face detection supported, cross line not";
}

TEST(RecorderCgi, ContinuousRecordingCreatedThenConvertedToEventsAndBack)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    size_t from = cam.mark("messages.log");
    Reply r;
    fetch(cam, "?recordEnable=1&continuous=1&toSD=1&fileLenMin=10&prerecord=3&postrecord=9", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "Normal_Recording");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), "/mnt/sd/BK3110-3C4D5E");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Duration"), "600");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.MaxFileSize"), "-1");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Stoptime"), "24:00");
    EXPECT_EQ(cam.stored("Storage.S0.Name"), "Event_SD");
    EXPECT_EQ(r.at("config/record/fileLenMin"), "10");
    EXPECT_EQ(r.at("config/record/recordTo/toSD/enable"), "1");

    fetch(cam, "?byMotion=1", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "") << "the recording is emptied";
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Enabled"), "no");
    EXPECT_EQ(cam.stored("Event.E0.Name"), "Event_Record") << "a rule at index 0 is applied";
    EXPECT_EQ(cam.stored("Event.E0.SWInput"), "M0");
    EXPECT_EQ(cam.stored("Event.E0.Enabled"), "yes");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A9.Protocol"), "RECORD");
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), "Record_Media");
    EXPECT_EQ(cam.stored("Recorder.R1.PreTriggerSize"), "3") << "kept from the recording";
    EXPECT_EQ(cam.stored("Recorder.R1.TmpDuration"), "600");
    EXPECT_EQ(r.at("config/record/triggerBy/byMotion"), "1");
    EXPECT_EQ(r.at("config/record/continuous"), "0");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from)) << "the event daemon hears of the rule";
    EXPECT_EQ(r.at("config/record/recordTo/toSD/enable"), "1");

    fetch(cam, "?continuous=1", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Name"), "(none)") << "the rule is removed";
    EXPECT_EQ(cam.stored("Recorder.R1.Enable"), "no");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "Normal_Recording");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), "/mnt/sd/BK3110-3C4D5E");
    EXPECT_EQ(r.at("config/record/continuous"), "1");
}

TEST(RecorderCgi, RefusalsChangeNothingAndEchoTheSentTriggers)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    const char *refused[] = {
        "?continuous=1&schedule=1", "?continuous=1&byMotion=1", "?continuous=2", "?keepSpace=31&toSD=1",
        "?keepSpace=1000032&toSD=1", "?fileFormat=2&toSD=1", "?itemSize=x&toSD=1",
        "?continuous=1&itemSize=3&item01=1,8,0,1,18,0", "?continuous=1&fileLenMin=99999999999999999999",
        "?byMotion=0&bySound=0&byIn1=0&toSD=1",
    };
    for (const char *q : refused) {
        SCOPED_TRACE(q);
        Reply r;
        fetch(cam, q, r);
        EXPECT_EQ(r.code(), "invalidParameter") << r.raw;
        EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "") << "nothing created";
        EXPECT_EQ(cam.stored("Storage.S0.Name"), "") << "no direct write before the refusal";
    }
    Reply r;
    fetch(cam, "?continuous=1&byMotion=1", r);
    EXPECT_EQ(r.at("config/record/triggerBy/byMotion"), "1") << "a refused trigger is echoed";
    fetch(cam, "?keepSpace=32&continuous=1", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    fetch(cam, "?keepSpace=1000031", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    fetch(cam, "?continuous=1&toSD=1", r);
    ASSERT_EQ(cam.stored("ContinuousRecording.C1.Name"), "Normal_Recording");
    fetch(cam, "?byMotion=0&bySound=0", r);
    EXPECT_EQ(r.code(), "ok") << "triggers all 0 leave a stored recording as it is: " << r.raw;
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "Normal_Recording");
}

TEST(RecorderCgi, AValueTheSchemaRefusesLeavesNothingHalfApplied)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    Reply r;
    // The share handler takes a folder with an empty level that the store's share-folder rule refuses.
    fetch(cam, "?continuous=1&toSD=1&toSamba=0&anonymous=1&shareFolder=rec%5C%5Cday", r);
    EXPECT_EQ(r.code(), "invalidParameter") << r.raw;
    EXPECT_EQ(cam.stored("Storage.S0.Name"), "") << "the direct write is put back";
    EXPECT_EQ(cam.stored("Storage.S1.Anonymous"), "no");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "") << "no recording half made";
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), "");
    fetch(cam, "", r);
    EXPECT_EQ(r.at("config/record/recordTo/toSD/enable"), "0");
    EXPECT_EQ(r.at("config/record/recordTo/toSamba/anonymous"), "0");
}

TEST(RecorderCgi, ASentPasswordReachesNoLog)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    size_t from = cam.mark("messages.log");
    Reply r;
    fetch(cam, "?continuous=1&toSamba=1&user=u&password=s3cretPW&server=%5C%5Cnas%5Cv", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Storage.S1.Name"), "Event_Samba");
    fetch(cam, "?byMotion=1&password=s3cretPW", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from)) << "the handlers have run";
    for (const char *name : {"messages.log", "commands.log"})
        for (const std::string &line : cam.log(name))
            EXPECT_EQ(line.find("s3cretPW"), std::string::npos) << name << ": " << line;
    cam.host().stop();
    EXPECT_EQ(cam.host().output().find("s3cretPW"), std::string::npos) << cam.host().output();
}

TEST(RecorderCgi, ScheduleItemsAndAWholeSaturdayKeepTheirWindow)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    Reply r;
    fetch(cam, "?byMotion=1&item01=1,8,0,1,18,0&item02=3,8,0,3,18,0&itemSize=2", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Weekdays"), "0101000");
    EXPECT_EQ(cam.stored("Event.E0.Starttime"), "8:0");
    EXPECT_EQ(cam.stored("Event.E0.Duration"), "10:0");
    EXPECT_EQ(r.at("config/record/schedule/item01"), "1,8,0,1,18,0");
    fetch(cam, "?byMotion=1&item01=6,0,0,0,0,0&itemSize=1", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    EXPECT_EQ(cam.stored("Event.E0.Duration"), "24:0") << "Saturday to midnight is a whole day";
    fetch(cam, "", r);
    EXPECT_EQ(r.at("config/record/schedule/item01"), "6,0,0,0,0,0");
    EXPECT_EQ(r.at("config/record/schedule/itemSize"), "1");
}

TEST(RecorderCgi, ShareTextsEscapedAndNoPasswordReturned)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    Reply r;
    fetch(cam, "?continuous=1&toSamba=1&user=a%26b&password=s3cret!&server=%5C%5Cnas%5Cvideo%5Ccam&shareFolder=rec%5C", r);
    EXPECT_EQ(r.code(), "ok") << r.raw;
    EXPECT_EQ(r.raw.find("s3cret"), std::string::npos) << "no password echoed";
    EXPECT_NE(r.raw.find("<user>a&amp;b</user>"), std::string::npos) << r.raw;
    EXPECT_EQ(cam.stored("Storage.S1.Address"), "nas");
    EXPECT_EQ(cam.stored("Storage.S1.Path"), "video/cam");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), "/mnt/smb/rec/BK3110-3C4D5E")
        << "only the trailing separator of the folder is dropped";
    fetch(cam, "", r);
    EXPECT_EQ(r.at("config/record/recordTo/toSamba/server"), "\\\\nas\\video/cam");
    EXPECT_EQ(r.at("config/record/recordTo/toSamba/password"), "");
    EXPECT_EQ(r.at("config/record/recordTo/toSamba/enable"), "1");
}

}  // namespace
