// The recording and storage appliers through the settings pipeline: which keys queue a change.
#include "settings/pipeline.h"
#include "tests/settings/pipeline_fixture.h"

#include <cctype>

namespace {

struct ShareKeyCase {
    const char *brand, *query;
    bool queued;
};

void PrintTo(const ShareKeyCase &c, std::ostream *os)
{
    *os << c.brand << ": " << c.query;
}

class ShareKeys : public SettingsPipeline, public testing::WithParamInterface<ShareKeyCase> {};

// The Brask camera mounts its share again when the share's account or place changes.
TEST_P(ShareKeys, QueueTheShareChangeOnlyOnBrask)
{
    const ShareKeyCase &c = GetParam();
    start({{"Brand.Brand", c.brand}});
    fields(c.query);
    update_param(&conn);
    EXPECT_EQ(tags(), c.queued ? "[NETWORKSHARE_CAHNGE]" : "");
    EXPECT_STREQ(setparam_result, "");
}

INSTANTIATE_TEST_SUITE_P(Storage, ShareKeys,
                         testing::Values(ShareKeyCase{"Brask", "Storage.S1.Address=nas", true},
                                         ShareKeyCase{"Brask", "Storage.S1.Path=rec", true},
                                         ShareKeyCase{"Brask", "Storage.S1.Login=cam", true},
                                         ShareKeyCase{"Brask", "Storage.S1.Password=pw", true},
                                         ShareKeyCase{"brask", "Storage.S1.Anonymous=yes", true},
                                         ShareKeyCase{"Brask", "Storage.S1.Name=share", false},
                                         ShareKeyCase{"Brask", "Storage.S1.Folder=rec", false},
                                         ShareKeyCase{"Brask", "Storage.S1.FallbackPassword=1234", false},
                                         ShareKeyCase{"Morik", "Storage.S1.Address=nas", false}),
                         [](const auto &info) {
                             std::string name = info.param.brand;
                             for (const char *p = info.param.query; *p && *p != '='; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
