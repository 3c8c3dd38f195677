// The SD card listing helpers over a real folder: scandir filters and the time-stamp order,
// the file counts, the event type from a recording's info file, and the two small orders.
#include "kirop/record_files.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "tests/settings/applier_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::ElementsAreArray;

class RecordFiles : public SimulatedCamera {
protected:
    void SetUp() override
    {
        start();
        ASSERT_TRUE(make_dirs("/mnt/sd"));
    }

    static void file(const std::string &path, const std::string &text = "x")
    {
        ASSERT_TRUE(write_file_atomic(path, text));
    }
    // The names scandir gives for the folder with a filter and an order.
    static std::vector<std::string> scan(const char *folder, int (*filter)(const struct dirent *),
                                         int (*order)(const struct dirent **, const struct dirent **))
    {
        struct dirent **list = nullptr;
        int n = scandir(root_path(folder).c_str(), &list, filter, order);
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            names.push_back(list[i]->d_name);
            std::free(list[i]);
        }
        std::free(list);
        return names;
    }
};

TEST_F(RecordFiles, FiltersKeepFoldersAndTheirKindsOfRecording)
{
    for (const char *name : {"a.jpg", ".jpg", "b.jpeg", ".jpeg", "clip.avi", "clip.mp4", "sys.log", "note.txt",
                             "clip.AVI"})
        file(std::string("/mnt/sd/") + name);
    ASSERT_TRUE(make_dirs("/mnt/sd/20240101"));
    ASSERT_EQ(symlink("a.jpg", root_path("/mnt/sd/link.jpg").c_str()), 0);  // neither file nor folder

    EXPECT_THAT(scan("/mnt/sd", s_F_n_FilterAllRecords, alphasort),
                ElementsAre("20240101", "a.jpg", "clip.avi", "clip.mp4", "sys.log"));
    EXPECT_THAT(scan("/mnt/sd", s_F_n_FilterVideoRecords, alphasort), ElementsAre("20240101", "clip.avi", "clip.mp4"));
    EXPECT_THAT(scan("/mnt/sd", s_F_n_FilterPictureRecords, alphasort), ElementsAre("20240101", "a.jpg", "b.jpeg"));

    EXPECT_EQ(g_F_n_NumOfFolderFiles("/mnt/sd"), 5);
    EXPECT_EQ(g_F_n_QueryFileNum("/mnt/sd", 1), 4);
    EXPECT_EQ(g_F_n_QueryFileNum("/mnt/sd", 2), 1);
    EXPECT_EQ(g_F_n_QueryFileNum("/mnt/sd", 0), 5);
    EXPECT_EQ(g_F_n_NumOfFolderFiles("/mnt/sd/20240101"), 0);
    EXPECT_EQ(g_F_n_QueryFileNum("/mnt/sd/20240101", 0), 0);
    EXPECT_EQ(g_F_n_NumOfFolderFiles("/mnt/none"), -1);
    EXPECT_EQ(g_F_n_QueryFileNum("/mnt/none", 1), 0);
}

TEST_F(RecordFiles, RecordsSortByTheTimeStampBeforeTheirSuffix)
{
    // A second later sorts later whatever the kind; a name too short for a stamp is its own key.
    for (const char *name : {"front_20240101_120001_vc.avi", "front_20240101_120000_s.jpg", "x20240101_115959.log",
                             "cam-20240101_120002.avi", "A_vc.avi", "b.jpg", "20240101_120003.mp4"})
        file(std::string("/mnt/sd/") + name);
    ASSERT_TRUE(make_dirs("/mnt/sd/2023"));
    EXPECT_THAT(scan("/mnt/sd", s_F_n_FilterAllRecords, s_F_n_CompareRecord),
                ElementsAre("2023", "x20240101_115959.log", "front_20240101_120000_s.jpg",
                            "front_20240101_120001_vc.avi", "cam-20240101_120002.avi", "20240101_120003.mp4",
                            "A_vc.avi", "b.jpg"));
}

TEST_F(RecordFiles, TheInfoFilesFirstLineGivesTheEventType)
{
    struct Case {
        const char *recording;
        const char *info;       // written beside it, or nullptr
        const char *info_text;
        const char *type;
    } cases[] = {
        {"/mnt/sd/r1.avi", "/mnt/sd/r1.inf", "Face Detection event\n", "f"},
        {"/mnt/sd/r2.jpeg", "/mnt/sd/r2.inf", "DI1 and motion\n", "m"},
        {"/mnt/sd/r3.mp4", "/mnt/sd/r3.inf", "input DI2\nmotion\n", "d"},
        {"/mnt/sd/r4.jpg", "/mnt/sd/r4.inf", "ADetection\n", "s"},
        {"/mnt/sd/r5.jpg", "/mnt/sd/r5.inf", "Cross Line Detection\n", "l"},
        {"/mnt/sd/r6.jpg", "/mnt/sd/r6.inf", "Hot spot\n", "h"},
        {"/mnt/sd/r7.jpg", "/mnt/sd/r7.inf", "Cold spot\n", "c"},
        {"/mnt/sd/r8.jpg", "/mnt/sd/r8.inf", "schedule\n", "n"},
        {"/mnt/sd/r9.jpg", "/mnt/sd/r9.inf", "", "n"},
        {"/mnt/sd/r10.jpg", nullptr, nullptr, "n"},
        {"/mnt/sd/noext", "/mnt/sd/noext.inf", "motion\n", "n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.recording);
        if (c.info)
            file(c.info, c.info_text);
        char type[2] = {'?', '?'};
        g_S_GetFileType(c.recording, type);
        EXPECT_STREQ(type, c.type);
    }
    char type[2];
    g_S_GetFileType(nullptr, type);
    EXPECT_STREQ(type, "n");
}

TEST(RecordNames, FileTypesAndTheAccountOrder)
{
    struct Case {
        const char *kind;
        const char *name;
        int result;
    } cases[] = {
        {"picture", "a.jpg", 1}, {"PICTURE", "abcde", 1}, {"picture", "a.jp", 0},
        {"video", "c.avi", 1},   {"Video", "c.mp4", 1},   {"video", "c.jpg", 0},
        {"video", ".avi", 0},    {"audio", "c.avi", 0},   {nullptr, "c.avi", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g_F_n_CheckFileType(c.kind, c.name), c.result) << (c.kind ? c.kind : "null") << " " << c.name;

    char records[4][256] = {"guest=viewer", "admin=administrator", "bob=viewer", "adminx=viewer"};
    qsort(records, 4, sizeof records[0], g_F_n_SortStrCmp);
    std::vector<std::string> sorted(std::begin(records), std::end(records));
    EXPECT_THAT(sorted, ElementsAreArray({"admin=administrator", "adminx=viewer", "bob=viewer", "guest=viewer"}));
}
}  // namespace
