// Message and busy pages that CGIs answer before the dispatcher's head, through the development
// host: each comes after a status line and a text/html head, and its own bytes follow unchanged.
#include "tests/support/firmware_packages.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin, the default account
const char kPageHead[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
const char kHistoryBack[] = "javascript:history.back();";

// The error page in English on the default layout's colours.
std::string error_page(const std::string &message, const std::string &action)
{
    return "<html>\n<head>\n<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'/> </head>\n"
           "<body bgcolor=\"#FFFFFF\">\n"
           "<font id=\"msg1\" style=\"color:#000000; font-size: 14pt; font-weight: bold; "
           "position: absolute;left:100px;top:120px\"></font>\n"
           "<input style=\"position: absolute;left:100px;top:150px\" type=button value='Back' onclick=\"" +
           action + "\"></input>\n</body>\n<script>document.getElementById('msg1').innerHTML = \"" + message +
           "\";</script>\n</html>\n";
}

std::string upload(const std::string &target, const std::string &file)
{
    return http_post(target, multipart_type(), multipart_body(file), kAdmin);
}

class MessagePageHead : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.started()) << host.error(); }

    HostProcess host{{"--fast-waits", "--product", "MD8563", "--set", "Properties.Firmware.SoftwareVersion=6.S.1.0",
                      "--set", "Properties.Image.SupportImageOverlay=no", "--set", "Properties.Network.OpenVPN=no",
                      "--set", "Properties.Network.8021X=no"}};
};

TEST_F(MessagePageHead, PagesAnsweredBeforeTheDispatchersHeadComeAfterAStatusLine)
{
    const struct {
        const char *name;
        std::string request;
        std::string page;
    } cases[] = {
        {"upgrade: a package that never arrived",
         http_post("/firmwareupgrade.cgi", multipart_type(), "no multipart body", kAdmin),
         error_page("Firmware upgrade fail", kHistoryBack)},
        {"restore: a backup of the wrong size", upload("/restore.cgi", std::string(196609, 'x')),
         error_page("File length error", kHistoryBack)},
        {"OpenVPN: not on this model", http_get("/openvpnconfig.cgi?action=restart", kAdmin), error_page("", kHistoryBack)},
        {"on-screen text: a glyph file of no layout", upload("/userdeftext.cgi?lng=English", std::string(1, '\0')),
         error_page("File length error", "javascript:window.location='/asp/osd.asp';")},
        {"overlay picture: not on this model", upload("/overlayimage.cgi", "BM"),
         error_page("Not support overlay image.", "javascript:window.location='/asp/overlayimage.asp';")},
        {"the busy page of a stream that this platform does not make", http_get("/jpegvideo.cgi", kAdmin),
         error_page("Can not service right now, please try later.", kHistoryBack)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = http_exchange(host.port(), c.request, 20000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->head, kPageHead);
        EXPECT_EQ(r->body, c.page);
    }
}

TEST_F(MessagePageHead, APageWhoseCgiSendsItsOwnHeadKeepsIt)
{
    auto r = http_exchange(host.port(), http_get("/8021xconfig.cgi?type=cacert&action=upload", kAdmin));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status_line, "HTTP/1.1 200 Ok");
    EXPECT_EQ(r->header("Content-Type"), "text/html");
    EXPECT_EQ(r->header("Connection"), "close");
    EXPECT_EQ(r->body, error_page("", kHistoryBack));
}

}  // namespace
