// Temporary files beside a target: unguessable names that a planted link cannot redirect.
#include "platform/files.h"
#include "tests/platform/scoped_path_root.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(TempPathBeside, FreshRandomNameBesideThePath)
{
    std::string a = temp_path_beside("/d/f");
    std::string b = temp_path_beside("/d/f");
    EXPECT_NE(a, b);
    for (const std::string &name : {a, b}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(name.rfind("/d/f.tmp", 0), 0u);
        std::string suffix = name.substr(8);
        EXPECT_EQ(suffix.size(), 16u);
        EXPECT_EQ(suffix.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(suffix.find(std::to_string(::getpid())), std::string::npos);
    }
}

TEST(WriteFileAtomic, PlantedLinksAtPredictableNamesAreNotFollowed)
{
    ScopedPathRoot root;
    ASSERT_TRUE(write_file_atomic("/victim", "keep"));
    // Links where a pid-and-counter name would put the temporary file.
    std::string prefix = root.path("/target.tmp") + std::to_string(::getpid()) + ".";
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(::symlink(root.path("/victim").c_str(), (prefix + std::to_string(i)).c_str()), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(write_file_atomic("/target", "new " + std::to_string(i)));
    EXPECT_EQ(read_file("/victim").value_or(""), "keep");
    EXPECT_EQ(read_file("/target").value_or(""), "new 2");
}

}  // namespace
