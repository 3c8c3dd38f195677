#include "core/digest_auth.h"
#include "platform/clock.h"
#include "tests/core/digest_test_client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

using namespace camcgi;

namespace {
struct Parsed {
    int rc = 0;
    std::string realm = {}, uri = {}, nonce = {}, opaque = {}, username = {}, response = {}, nc = {},
                cnonce = {}, qop = {};
};

Parsed parse(const char *header)
{
    DigestFields f;
    int rc = decode_digest_fields(header, f);
    return {rc, f.realm, f.uri, f.nonce, f.opaque, f.username, f.response, f.nc, f.cnonce, f.qop};
}

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class DigestClock : public ::testing::Test {
protected:
    void SetUp() override { clock_use_fake(true, 1700000000); }
    void TearDown() override { clock_use_fake(false); }
};
}

TEST(DigestDecode, HeaderForms)
{
    struct Case {
        const char *header;
        Parsed want;
    } cases[] = {
        {"Digest username=\"Mufasa\", realm=\"testrealm@host.com\", nonce=\"dcd98b\", uri=\"/dir/index.html\", "
         "qop=auth, nc=00000001, cnonce=\"0a4f113b\", response=\"6629fa\", opaque=\"5ccc06\"",
         {0, "testrealm@host.com", "/dir/index.html", "dcd98b", "5ccc06", "Mufasa", "6629fa", "00000001",
          "0a4f113b", "auth"}},
        // Names ignore case; unknown names are skipped; an empty quoted value is empty.
        {"Digest USERNAME=\"u\",Realm=\"\",stale=false,NONCE=n1", {0, "", "", "n1", "", "u", "", "", "", ""}},
        {"Digest ", {0}},
        {"Digest realm=r, algorithm=MD5, uri=/a", {0, "r", "/a"}},
        {"Digest realm=r, algorithm=\"md5-sess\"", {0, "r"}},
        {"Digest uri=\"/a\\\\b\\\\\\\\c\"", {0, "", "/a\\b\\\\c"}},
        // Faults: a missing closing quote, "=" at the end, a pair without "=", another algorithm.
        {"Digest realm=\"open", {-1}},
        {"Digest realm=r, nonce=", {-1, "r"}},
        {"Digest realm=r, junk", {-1, "r"}},
        {"Digest realm=r, algorithm=SHA-256, username=u", {-1, "r"}},
        {"Digest algorithm=\"SHA-256\"", {-1}},
        {"Dig", {-1}},
        {nullptr, {-1}},
    };
    for (const Case &c : cases) {
        Parsed got = parse(c.header);
        SCOPED_TRACE(c.header ? c.header : "(null)");
        EXPECT_EQ(got.rc, c.want.rc);
        EXPECT_EQ(got.realm, c.want.realm);
        EXPECT_EQ(got.uri, c.want.uri);
        EXPECT_EQ(got.nonce, c.want.nonce);
        EXPECT_EQ(got.opaque, c.want.opaque);
        EXPECT_EQ(got.username, c.want.username);
        EXPECT_EQ(got.response, c.want.response);
        EXPECT_EQ(got.nc, c.want.nc);
        EXPECT_EQ(got.cnonce, c.want.cnonce);
        EXPECT_EQ(got.qop, c.want.qop);
    }
}

TEST(DigestDecode, ValueMustBeShorterThanItsBuffer)
{
    EXPECT_EQ(parse(("Digest nonce=\"" + std::string(127, 'a') + "\"").c_str()).rc, 0);
    EXPECT_EQ(parse(("Digest nonce=\"" + std::string(128, 'a') + "\"").c_str()).rc, -1);
    std::string uri_4095 = "Digest uri=\"/" + std::string(4094, 'u') + "\"";
    std::string uri_4096 = "Digest uri=\"/" + std::string(4095, 'u') + "\"";
    EXPECT_EQ(parse(uri_4095.c_str()).rc, 0);
    EXPECT_EQ(parse(uri_4096.c_str()).rc, -1);
    DigestFields f;
    EXPECT_EQ(decode_digest_fields(uri_4095.c_str(), f, kDigestQueryUriSize), -1);
}

TEST_F(DigestClock, NonceIsYoungForFiveMinutesAndCannotBeForged)
{
    std::string nonce = digest_make_nonce();
    ASSERT_EQ(nonce.size(), 34u);
    EXPECT_EQ(digest_check_nonce(nonce.c_str()), NonceAge::fresh);
    clock_advance_ms(kNonceLifetimeSeconds * 1000);
    EXPECT_EQ(digest_check_nonce(nonce.c_str()), NonceAge::fresh);
    clock_advance_ms(1000);
    EXPECT_EQ(digest_check_nonce(nonce.c_str()), NonceAge::stale);
    std::string fresh = digest_make_nonce();
    EXPECT_NE(fresh, nonce);
    EXPECT_EQ(digest_check_nonce(fresh.c_str()), NonceAge::fresh);

    std::string forged = fresh;
    forged[0] = forged[0] == '0' ? '1' : '0';  // another time under the same hash
    EXPECT_EQ(digest_check_nonce(forged.c_str()), NonceAge::invalid);
    std::string tampered = fresh;
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_EQ(digest_check_nonce(tampered.c_str()), NonceAge::invalid);
    EXPECT_EQ(digest_check_nonce(upper(fresh).c_str()), NonceAge::invalid);
    EXPECT_EQ(digest_check_nonce(fresh.substr(0, 33).c_str()), NonceAge::invalid);
    EXPECT_EQ(digest_check_nonce("00000000000000000000000000000000ab"), NonceAge::invalid);
    EXPECT_EQ(digest_check_nonce(""), NonceAge::invalid);
    EXPECT_EQ(digest_check_nonce(nullptr), NonceAge::invalid);
}

TEST_F(DigestClock, ResponseOfARealClient)
{
    DigestClient client{"admin", "pw:x", "ZIRud", digest_make_nonce(), digest_opaque()};
    for (const char *qop : {"auth", ""}) {
        client.qop = qop;
        client.nonce = digest_make_nonce();  // a nonce takes each count once
        SCOPED_TRACE(std::string("qop=") + qop);
        std::string header = client.header("GET", "/config.cgi?a=1");
        DigestFields f;
        ASSERT_EQ(decode_digest_fields(header.c_str(), f), 0);
        EXPECT_EQ(digest_verify(f, "admin", "pw:x", "GET", "/config.cgi?a=1"), DigestVerdict::match);
        EXPECT_EQ(digest_verify(f, "admin", "pw:y", "GET", "/config.cgi?a=1"), DigestVerdict::mismatch);
        EXPECT_EQ(digest_verify(f, "Admin", "pw:x", "GET", "/config.cgi?a=1"), DigestVerdict::mismatch);
        EXPECT_EQ(digest_verify(f, "admin", "pw:x", "POST", "/config.cgi?a=1"), DigestVerdict::mismatch);
        // The same header replayed on another request target.
        EXPECT_EQ(digest_verify(f, "admin", "pw:x", "GET", "/cmd.cgi?a=1"), DigestVerdict::mismatch);
    }
}

TEST_F(DigestClock, UpperCaseResponseIsRefused)
{
    DigestClient client{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
    std::string header = client.header("GET", "/a.cgi", upper(client.response("GET", "/a.cgi")));
    DigestFields f;
    ASSERT_EQ(decode_digest_fields(header.c_str(), f), 0);
    EXPECT_EQ(digest_verify(f, "admin", "pw", "GET", "/a.cgi"), DigestVerdict::mismatch);
}

TEST_F(DigestClock, RightResponseOnAnOldOrForeignNonce)
{
    DigestClient client{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
    std::string header = client.header("GET", "/a.cgi");
    DigestFields f;
    ASSERT_EQ(decode_digest_fields(header.c_str(), f), 0);
    clock_advance_ms((kNonceLifetimeSeconds + 1) * 1000);
    EXPECT_EQ(digest_verify(f, "admin", "pw", "GET", "/a.cgi"), DigestVerdict::stale);

    client.nonce = "0123456789abcdef0123456789abcdef01";  // a fixed nonce is not ours
    header = client.header("GET", "/a.cgi");
    ASSERT_EQ(decode_digest_fields(header.c_str(), f), 0);
    EXPECT_EQ(digest_verify(f, "admin", "pw", "GET", "/a.cgi"), DigestVerdict::mismatch);
}

TEST_F(DigestClock, EachCountOfANonceIsAcceptedOnce)
{
    DigestClient client{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
    std::optional<DigestRequest> request;
    auto verify = [&](bool new_request) {
        if (new_request) {
            request.reset();
            request.emplace();
        }
        DigestFields f;
        std::string header = client.header("GET", "/a.cgi");
        EXPECT_EQ(decode_digest_fields(header.c_str(), f), 0);
        return digest_verify(f, "admin", "pw", "GET", "/a.cgi");
    };
    const struct {
        const char *nc;
        bool new_request;
        DigestVerdict verdict;
    } steps[] = {
        {"00000001", true, DigestVerdict::match},
        {"00000001", false, DigestVerdict::match},  // the same request checks its header again
        {"00000001", true, DigestVerdict::stale},   // a replay: a fresh challenge follows
        {"00000002", true, DigestVerdict::match},
        {"00000002", true, DigestVerdict::stale},
        {"00000001", true, DigestVerdict::stale},
        {"0000000a", true, DigestVerdict::match},
        {"0000000A", true, DigestVerdict::stale},   // the same count in other letters
        {"x0000000", true, DigestVerdict::mismatch},
        {"000000010", true, DigestVerdict::mismatch},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.nc);
        client.nc = s.nc;
        EXPECT_EQ(verify(s.new_request), s.verdict);
    }
    // Without qop a header carries no count: it is accepted once.
    client = {"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
    client.qop = "";
    EXPECT_EQ(verify(true), DigestVerdict::match);
    EXPECT_EQ(verify(true), DigestVerdict::stale);
}

TEST_F(DigestClock, ARequestGoesOnOnlyFromTheCallJustBeforeIt)
{
    DigestClient client{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
    auto verify = [&] {
        DigestFields f;
        std::string header = client.header("GET", "/a.cgi");
        EXPECT_EQ(decode_digest_fields(header.c_str(), f), 0);
        return digest_verify(f, "admin", "pw", "GET", "/a.cgi");
    };
    uint64_t first = 0;
    {
        DigestRequest plain;
        first = plain.id();
        EXPECT_EQ(verify(), DigestVerdict::match);
    }
    {
        DigestRequest again(first);  // the host's second call for the same request
        EXPECT_EQ(again.id(), first);
        EXPECT_EQ(verify(), DigestVerdict::match);
    }
    EXPECT_EQ(verify(), DigestVerdict::stale) << "a check outside any request is its own";
    { DigestRequest other; }
    DigestRequest late(first);  // another request came between: this one is new
    EXPECT_NE(late.id(), first);
    EXPECT_EQ(verify(), DigestVerdict::stale);
}

TEST_F(DigestClock, ANonceThatLeftTheFullTableIsUsedUp)
{
    DigestClient first{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
    auto verify = [](const DigestClient &c) {
        DigestRequest request;
        DigestFields f;
        std::string header = c.header("GET", "/a.cgi");
        EXPECT_EQ(decode_digest_fields(header.c_str(), f), 0);
        return digest_verify(f, "admin", "pw", "GET", "/a.cgi");
    };
    ASSERT_EQ(verify(first), DigestVerdict::match);
    DigestClient unused{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
    for (int i = 0; i < 300; ++i) {  // more nonces in use than the table holds, all in one second
        DigestClient other{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
        ASSERT_EQ(verify(other), DigestVerdict::match) << i;
    }
    first.nc = "00000002";
    EXPECT_EQ(verify(first), DigestVerdict::stale);  // it left the table: its count is not known
    first.nc = "00000001";
    EXPECT_EQ(verify(first), DigestVerdict::stale);
    EXPECT_EQ(verify(unused), DigestVerdict::stale);  // issued before one that left
    DigestClient later{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
    EXPECT_EQ(verify(later), DigestVerdict::match);
}

TEST_F(DigestClock, OnlyMd5IsComputedHere)
{
    for (const char *algorithm : {"MD5", "md5", "MD5-sess", "md5-SESS"}) {
        SCOPED_TRACE(algorithm);
        DigestClient client{"admin", "pw", "ZIRud", digest_make_nonce(), digest_opaque()};
        client.algorithm = algorithm;
        std::string header = client.header("GET", "/a.cgi");
        DigestFields f;
        ASSERT_EQ(decode_digest_fields(header.c_str(), f), 0);
        bool sess = std::string(algorithm).size() > 3;
        EXPECT_EQ(digest_verify(f, "admin", "pw", "GET", "/a.cgi"),
                  sess ? DigestVerdict::mismatch : DigestVerdict::match);
    }
}
