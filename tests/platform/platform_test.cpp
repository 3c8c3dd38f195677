#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/platform.h"
#include "tests/platform/nvram_fixture.h"
#include "test_paths.h"

namespace {

using PlatformStart = StoreRootTest;

TEST_F(PlatformStart, PreparesTheRootAndOpensTheStoreWithTheProfile)
{
    PlatformOptions o;
    o.root = dir_;
    o.simulate = true;
    o.product_file = CAMCGI_SOURCE_DIR "/sim/products/BK3110.txt";
    o.settings = {{"HTTPS.Enabled", "yes"}, {"Properties.Audio.Audio", "yes"}};
    std::string error;
    ASSERT_TRUE(platform_start(o, &error)) << error;
    EXPECT_EQ(command_backend(), CommandBackend::simulated);
    for (const char *d : {"/tmp", "/tmp/www", "/mnt/mtd"})
        EXPECT_TRUE(file_exists(d)) << d;
    EXPECT_EQ(nvram_safe_get("Brand.Brand"), "Brask");
    EXPECT_EQ(nvram_safe_get("HTTPS.Enabled"), "yes");
    EXPECT_EQ(nvram_safe_get("Properties.Audio.Audio"), "yes");  // the profile says "no"
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "80");

    nvram_set("System.BoaPort", "8080");
    platform_stop();
    EXPECT_EQ(nvram_commit(), -1);  // closed
    EXPECT_NE(settings_file().find("System.BoaPort=8080\n"), std::string::npos);
}

TEST_F(PlatformStart, ReportsAMissingProfile)
{
    PlatformOptions o;
    o.root = dir_;
    o.simulate = true;
    o.product_file = dir_ + "/no-such-product.txt";
    std::string error;
    EXPECT_FALSE(platform_start(o, &error));
    EXPECT_NE(error.find("no-such-product.txt"), std::string::npos);
}

}  // namespace
