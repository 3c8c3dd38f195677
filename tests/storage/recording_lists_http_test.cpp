// The recording lists through list.cgi and listcontinuous.cgi on the simulated camera: the day,
// all-days and date lists of both layouts byte for byte, the day's cache, and lists built at once.
#include "storage/recording_lists.h"
#include "tests/storage/recording_host.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const std::string kHead = "<?xml version=\"1.0\" ?>\r\n<root>\r\n<recordings>\r\n";
const std::string kTail = "</recordings>\r\n</root>\r\n";
const std::string kPnpHead = "<?xml version=\"1.0\" ?>\n<root>\n<recordings>\n";
const std::string kPnpTail = "</recordings></root>";

std::string entry(const std::string &id, int kb, const std::string &time, const std::string &date = "20240101")
{
    return "<recording recordingid=\"" + id + "\" diskid=\"SD_DISK\" size=\"" + std::to_string(kb) +
           " KB\" recordingtype=\"recover\" starttime=\"" + time + "\" date=\"" + date + "\"/>\r\n";
}

// A line of the recorder's own index, as the PnP layout keeps it.
std::string pnp_entry(const std::string &id)
{
    return "<recording recordingid=\"" + id + "\" diskid=\"SD_DISK\" size=\"1 KB\" recordingtype=\"recover\" starttime=\"" +
           id.substr(9, 6) + "\" date=\"" + id.substr(0, 8) + "\"/>\n";
}

class PlainLists : public RecordingHost {};

TEST_F(PlainLists, ADayListsItsRecordingsInTimeOrderAndTheSecondListComesFromTheCache)
{
    put("/mnt/sd/20240101/20240101_080000.mp4", 1535);
    put("/mnt/sd/20240101/20240101_070000.avi", 1023);
    put("/mnt/sd/20240101/20240101_090000.jpg", 2048);
    put("/mnt/sd/20240101/20240101_090000.jpeg", 4096);
    put("/mnt/sd/20240101/20240101_100000.mp4", 0);  // still being written
    put("/mnt/sd/20240101/notes.txt", 10);
    put("/mnt/sd/20240101_1/20240101_110000.mp4", 2048);  // overflow folders are not read here
    // The last 19 characters decide the order: "0240101_090000.jpeg" comes first.
    const std::string day = kHead + entry("20240101_090000.jpeg", 4, "090000") + entry("20240101_070000.avi", 0, "070000") +
                            entry("20240101_080000.mp4", 1, "080000") + entry("20240101_090000.jpg", 2, "090000") + kTail;
    std::optional<HttpResponse> r = get("/list.cgi?recordingid=20240101");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/xml");
    EXPECT_EQ(r->body, day);
    EXPECT_EQ(text("/mnt/sd/20240101/fileinfo.inf"), day.substr(kHead.size(), day.size() - kHead.size() - kTail.size()));

    put("/mnt/sd/20240101/20240101_120000.mp4", 2048);  // not in the cache
    EXPECT_EQ(body("/list.cgi?recordingid=20240101"), day);
    // The root with or without its "/" names the same folder.
    EXPECT_EQ(body("/listcontinuous.cgi?path=/mnt/sd&recordingid=20240101"), day);
    EXPECT_EQ(body("/listcontinuous.cgi?path=/mnt/sd/&recordingid=20240101"), day);
    for (const auto &e : std::filesystem::directory_iterator(native("/tmp")))
        EXPECT_EQ(e.path().filename().string().find("recordinglist"), std::string::npos) << e.path();
}

TEST_F(PlainLists, DateAndAllDaysListsAndTheirEmptyForms)
{
    EXPECT_EQ(body("/list.cgi?recordingid=all"), kHead + kTail);
    EXPECT_EQ(body("/list.cgi?recordingid=date"), "<?xml version=\"1.0\" ?>\r\n<datelist>\r\n</datelist>\r\n");
    EXPECT_EQ(body("/list.cgi?recordingid=20240105"), kHead + kTail);

    put("/mnt/sd/20240102/20240102_100000.mp4", 3072);
    put("/mnt/sd/20240101/20240101_100000.mp4", 1024);
    folder("/mnt/sd/2024010");   // not a date
    folder("/mnt/sd/CAM100-AABBCC");
    put("/mnt/sd/20240103", 5);  // a file, not a folder
    EXPECT_EQ(body("/list.cgi?recordingid=DATE"),
              "<?xml version=\"1.0\" ?>\r\n<datelist>\r\n<date>20240101</date>\r\n<date>20240102</date>\r\n</datelist>\r\n");
    EXPECT_EQ(body("/list.cgi?recordingid=All"),
              kHead + entry("20240101_100000.mp4", 1, "100000") + entry("20240102_100000.mp4", 3, "100000", "20240102") + kTail);
    for (const char *other : {"2024010", "2024010a", "202401011", "x"}) {
        std::optional<HttpResponse> r = get(std::string("/list.cgi?recordingid=") + other);
        ASSERT_TRUE(r) << other;
        EXPECT_EQ(r->status, 200) << other;
        EXPECT_EQ(r->body, "") << other;
    }
    // A disk id wins over the recording id: the answer is the card's status line.
    EXPECT_EQ(body("/list.cgi?diskid=SD_DISK&recordingid=all").rfind("<?xml version=\"1.0\" ?><root><disks", 0), 0u);
}

TEST_F(PlainLists, DaysRequestedAtOnceEachComeBackWhole)
{
    constexpr int kDays = 6, kPerDay = 40;
    std::vector<std::string> expected(kDays);
    for (int d = 0; d < kDays; ++d) {
        std::string date = "2024020" + std::to_string(d + 1);
        expected[d] = kHead;
        for (int i = 0; i < kPerDay; ++i) {
            char id[32];
            snprintf(id, sizeof id, "%s_10%02d%02d.mp4", date.c_str(), i / 60, i % 60);
            put("/mnt/sd/" + date + "/" + id, 1024 * (d + 1));
            expected[d] += entry(id, d + 1, std::string(id).substr(9, 6), date);
        }
        expected[d] += kTail;
    }
    // Each day twice: the first lists scan the folders at once, the later ones may meet the caches.
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (int round = 0; round < 2; ++round)
        for (int d = 0; d < kDays; ++d) {
            clients.push_back(std::make_unique<HttpClient>(host.port(), 20000));
            ASSERT_TRUE(clients.back()->send(http_get("/list.cgi?recordingid=2024020" + std::to_string(d + 1), kAdminAuth)));
        }
    for (size_t i = 0; i < clients.size(); ++i) {
        std::optional<HttpResponse> r = clients[i]->read_response();
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->body, expected[i % kDays]) << i;
    }
    for (int d = 0; d < kDays; ++d)
        EXPECT_EQ(text("/mnt/sd/2024020" + std::to_string(d + 1) + "/fileinfo.inf"),
                  expected[d].substr(kHead.size(), expected[d].size() - kHead.size() - kTail.size()));
}

class ContinuousLists : public RecordingHost {
protected:
    ContinuousLists() : RecordingHost({"--set", "ContinuousRecording.C1.RecordPath=/mnt/sd/cont"}) {}
};

TEST_F(ContinuousLists, TheRecordPathIsListedUnlessThePathLiesInAMountDirectory)
{
    put("/mnt/sd/cont/20240101/20240101_120000.mp4", 2048);
    put("/mnt/smb/cont/20240101/20240101_130000.mp4", 1024);
    put("/etc/20240101/20240101_140000.mp4", 1024);
    const std::string card = kHead + entry("20240101_120000.mp4", 2, "120000") + kTail;
    const std::string share = kHead + entry("20240101_130000.mp4", 1, "130000") + kTail;
    struct Case {
        const char *query;
        std::string reply;
    } cases[] = {
        {"recordingid=20240101", card},
        {"path=/mnt/smb/cont&recordingid=20240101", share},
        {"path=/etc&recordingid=20240101", card},
        {"path=/mnt/sd/../../etc&recordingid=20240101", card},
        {"path=/mnt/sdx&recordingid=20240101", card},
        {"path=/mnt/smb/cont", ""},
        {"path=/mnt/smb/cont&recordingid=today", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(body(std::string("/listcontinuous.cgi?") + c.query), c.reply) << c.query;
}

class PnpLists : public RecordingHost {
protected:
    PnpLists() : RecordingHost({"--set", "Properties.Image.SupportPnP=yes"}) {}
};

TEST_F(PnpLists, ADayListsItsFolderAndItsOverflowFoldersUpToTheFirstMissingOne)
{
    put_text("/mnt/sd/20240101/recordinglist.xml",
             pnp_entry("20240101_080000.mp4") + "<recording recordingid=\"torn\"/>\n" + pnp_entry("20240101_090000.mp4"));
    put_text("/mnt/sd/20240101_1/recordinglist.xml", pnp_entry("20240101_100000.mp4"));
    put_text("/mnt/sd/20240101_2/recordinglist.xml", pnp_entry("20240101_110000.mp4"));
    put_text("/mnt/sd/20240101_4/recordinglist.xml", pnp_entry("20240101_130000.mp4"));  // after the gap at _3
    EXPECT_EQ(body("/list.cgi?recordingid=20240101"), kPnpHead + pnp_entry("20240101_080000.mp4") +
                                                          pnp_entry("20240101_090000.mp4") + pnp_entry("20240101_100000.mp4") +
                                                          pnp_entry("20240101_110000.mp4") + kPnpTail);
    std::filesystem::remove_all(native("/mnt/sd/20240101_1"));
    EXPECT_EQ(body("/list.cgi?recordingid=20240101"),
              kPnpHead + pnp_entry("20240101_080000.mp4") + pnp_entry("20240101_090000.mp4") + kPnpTail);
    EXPECT_EQ(body("/list.cgi?recordingid=20240109"), kPnpHead + kPnpTail);
}

TEST_F(PnpLists, DateAndAllDaysListsComeFromTheRecordersDateList)
{
    // Without the recorder's date list both lists are the empty ones, each line ended.
    EXPECT_EQ(body("/list.cgi?recordingid=date"), "<?xml version=\"1.0\" ?>\n<datelist>\n</datelist>\n");
    EXPECT_EQ(body("/list.cgi?recordingid=all"), kPnpHead + kPnpTail + "\n");

    const std::string dates = "<?xml version=\"1.0\" ?>\n<datelist>\n<date>20240101</date>\n<date>20240102</date>\n"
                              "<date>../../etc</date>\n<date>20240107</date>\n";
    put_text("/mnt/sd/datelist.xml", dates);
    put_text("/mnt/sd/20240101/recordinglist.xml", pnp_entry("20240101_080000.mp4"));
    put_text("/mnt/sd/20240101_1/recordinglist.xml", pnp_entry("20240101_100000.mp4"));  // not read for all days
    put_text("/mnt/sd/20240102/recordinglist.xml", pnp_entry("20240102_080000.mp4"));
    EXPECT_EQ(body("/list.cgi?recordingid=date"), dates + "</datelist>");
    EXPECT_EQ(body("/list.cgi?recordingid=all"),
              kPnpHead + pnp_entry("20240101_080000.mp4") + pnp_entry("20240102_080000.mp4") + kPnpTail);
}

TEST(RecordFileNames, DateAndTimeOfARecordingsName)
{
    struct Case {
        const char *name;
        int result;
        const char *date;
        const char *time;
    } cases[] = {
        {"20240101_120000.mp4", 1, "20240101", "120000"},
        {"cam_20240101_120000.avi", 1, "20240101", "120000"},
        {"20240101_090000.jpeg", 1, "20240101", "090000"},
        {"20240101_090000.jpg", 1, "20240101", "090000"},
        {"20240101_090000_7.jpg", 1, "20240101", "090000"},
        {"event_20240101_090000_12.jpeg", 1, "20240101", "090000"},
        {"2024010_1200000.mp4", 0, "2024010", ""},
        {"20240101_1200.mp4", 0, "", ""},       // shorter than 19
        {"20240101_120000.txt", 0, "", ""},
        {"20240101_12000x.tar", 0, "20240101", "12000"},
    };
    for (const Case &c : cases) {
        char date[9] = "?", time[7] = "?";
        EXPECT_EQ(camcgi::g_F_n_ParseRecordFile(c.name, date, time), c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(std::string(date) + " " + time, std::string(c.date) + " " + c.time) << c.name;
        }
    }
}

}  // namespace
