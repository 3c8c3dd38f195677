#include "host/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(HostOptions, Defaults)
{
    HostOptionsResult r = parse_host_options({});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.root, "var/root");
    EXPECT_EQ(r.options.listen_host, "127.0.0.1");
    EXPECT_EQ(r.options.listen_port, 8080);
    EXPECT_EQ(r.options.flavour, Flavour::automatic);
    EXPECT_FALSE(r.options.simulate);
    EXPECT_TRUE(r.options.simulated_pipes);
    EXPECT_EQ(r.options.product, "MD8563");  // the README's default camera
    EXPECT_TRUE(r.options.settings.empty());
    EXPECT_FALSE(r.options.local_tls_front);
    EXPECT_FALSE(r.options.help);
}

TEST(HostOptions, GoodArguments)
{
    HostOptionsResult r = parse_host_options({"--root", "/tmp/r", "--listen", "0.0.0.0:0", "--flavour", "second",
                                              "--simulate", "--no-simulated-pipes", "--product", "MK-6T100",
                                              "--set", "Brand.Brand=Brask",
                                              "--set", "Properties.Firmware.BuildDate=2024-01-01", "--set",
                                              "Network.Empty=", "--set", "A.B=x=y", "--set", "Brand.Brand=Morik",
                                              "--local-tls-front", "--help"});
    ASSERT_EQ(r.error, "");
    const HostOptions &o = r.options;
    EXPECT_EQ(o.root, "/tmp/r");
    EXPECT_EQ(o.listen_host, "0.0.0.0");
    EXPECT_EQ(o.listen_port, 0);
    EXPECT_EQ(o.flavour, Flavour::second);
    EXPECT_TRUE(o.simulate);
    EXPECT_FALSE(o.simulated_pipes);
    EXPECT_EQ(o.product, "MK-6T100");
    EXPECT_TRUE(o.local_tls_front);
    EXPECT_TRUE(o.help);
    std::map<std::string, std::string> want = {{"A.B", "x=y"},
                                               {"Brand.Brand", "Morik"},  // the last one wins
                                               {"Network.Empty", ""},
                                               {"Properties.Firmware.BuildDate", "2024-01-01"}};
    EXPECT_EQ(o.settings, want);
    EXPECT_EQ(parse_host_options({"--flavour", "first", "--listen", "127.0.0.1:65535"}).options.flavour,
              Flavour::first);
    EXPECT_EQ(parse_host_options({"--listen", "127.0.0.1:65535"}).options.listen_port, 65535);
}

TEST(HostOptions, BadArgumentsAreNamed)
{
    struct Case {
        Args args;
        const char *names;  // the error names this
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"extra"}, "extra"},
        {{"--root"}, "--root"},
        {{"--root", ""}, "--root"},
        {{"--listen"}, "--listen"},
        {{"--listen", "8080"}, "8080"},
        {{"--listen", "127.0.0.1"}, "127.0.0.1"},
        {{"--listen", "127.0.0.1:"}, "--listen"},
        {{"--listen", "127.0.0.1:65536"}, "65536"},
        {{"--listen", "127.0.0.1:-1"}, "-1"},
        {{"--listen", "127.0.0.1:80x"}, "80x"},
        {{"--listen", "localhost:80"}, "localhost"},
        {{"--listen", "::1:80"}, "::1"},
        {{"--listen", "1.2.3:80"}, "1.2.3"},
        {{"--flavour", "third"}, "third"},
        {{"--flavour"}, "--flavour"},
        {{"--product"}, "--product"},
        {{"--product", "../etc/passwd"}, "../etc/passwd"},
        {{"--product", "a/b"}, "a/b"},
        {{"--product", ""}, "--product"},
        {{"--set"}, "--set"},
        {{"--set", "novalue"}, "novalue"},
        {{"--set", "=x"}, "=x"},
        {{"--simulate", "--set", "A=1", "--oops"}, "--oops"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        HostOptionsResult r = parse_host_options(c.args);
        EXPECT_NE(r.error.find(c.names), std::string::npos) << r.error;
    }
}

TEST(HostOptions, ProductProfilePath)
{
    EXPECT_EQ(product_profile_path("/src", "MK-6T100"), "/src/sim/products/MK-6T100.txt");
}

}  // namespace
