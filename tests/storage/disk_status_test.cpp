// The card's disk-status line of list.cgi: the "Vund" edition's recording state and values
// written into the XML escaped for an attribute.
#include "platform/nvram.h"
#include "storage/recording_cgis.h"
#include "tests/settings/handler_fixture.h"

#include <gtest/gtest.h>

namespace {

class DiskStatus : public ChangeHandlers {};

// The attribute after status="..." of the card's line.
std::string record_state(const std::string &line)
{
    size_t at = line.find("status=\"");
    size_t end = at == std::string::npos ? at : line.find('"', at + 8);
    return end == std::string::npos ? "<none>" : line.substr(end + 1, line.find("></disk>") - end - 1);
}

TEST_F(DiskStatus, TheVundEditionNamesItsRecordingState)
{
    struct Case {
        const char *orbweb, *enabled, *rec_status, *s3_status, *bucket;
        const char *state;
    } cases[] = {
        {"", "yes", "0", "", "", "  Rec=\"0\""},
        {"", "yes", "2", "", "", "  Rec=\"2\""},
        {"", "yes", "7", "", "", "  Rec=\"1\""},
        {"", "No", "0", "", "", "  Rec=\"2\""},  // a stopped recording counts as state 2
        {"o1", "yes", "0", "OK", "bucket", "  Rec=\"3\""},
        {"o1", "yes", "0", "Fail", "bucket", "  Rec=\"4\""},
        {"o1", "yes", "0", "OK", "", "  Rec=\"4\""},
        {"o1", "no", "0", "OK", "bucket", "  Rec=\"5\""},
    };
    for (const Case &c : cases) {
        next_case({{"Brand.Brand", "vund"}, {"Orbweb.Id", c.orbweb}, {"ContinuousRecording.Enabled", c.enabled},
                   {"REC_STATUS", c.rec_status}, {"S3_STATUS", c.s3_status}, {"AWS.Bucket", c.bucket}});
        EXPECT_EQ(record_state(camcgi::sd_disk_status_line()), c.state)
            << c.orbweb << "|" << c.enabled << "|" << c.rec_status << "|" << c.s3_status << "|" << c.bucket;
    }
    next_case({{"Brand.Brand", "Other"}, {"REC_STATUS", "0"}});
    EXPECT_EQ(record_state(camcgi::sd_disk_status_line()), " ");
}

TEST_F(DiskStatus, ValuesAreEscapedForTheirAttribute)
{
    start({{"Storage.S0.DiskID", "sd\"><x"}, {"Storage.S0.CleanupLevel", "a&b"}, {"SD_STATUS", "<OK>"},
           {"SD_FREESIZE", "5000000000"}, {"SD_SIZE", "6000000000"}});
    std::string line = camcgi::sd_disk_status_line();
    EXPECT_NE(line.find("diskid=\"sd&quot;&gt;&lt;x\""), std::string::npos) << line;
    EXPECT_NE(line.find("cleanuplevel=\"a&amp;b\""), std::string::npos) << line;
    EXPECT_NE(line.find("status=\"&lt;OK&gt;\""), std::string::npos) << line;
    // A card of more than 2 TiB keeps its free size whole.
    EXPECT_NE(line.find("totalsize=\"6000000000\" freesize=\"5000000000\""), std::string::npos) << line;
    nvram_set("Storage.S1.Status", "\"Online\"");
    EXPECT_NE(camcgi::share_disk_status_line().find("status=\"&quot;Online&quot;\""), std::string::npos);
}

}  // namespace
