#include "core/message_pages.h"
#include "core/message_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace camcgi;

namespace {
const char *const kLanguages[MSG_LANGUAGE_COUNT] = {
    "English", "Croatian", "Czech", "Ex-YU", "Finnish", "French", "German", "Greek",
    "Hungarian", "Japanese", "Korean", "Persian", "Polish", "Portuguese", "Russian", "Spanish",
    "SC", "TC", "Japanese_Morik", "Danish", "Portuguese_Br", "Turkish", "Korean_Teskar",
};

struct TableRow {
    const char *name;
    const MsgTable &table;
    const char *english;
};

const TableRow kTables[] = {
    {"msg_CERTIFICATE_NOTMATCH", msg_CERTIFICATE_NOTMATCH, "Failed to install certificate!"},
    {"msg_OVERLAYIMG_FILEERR", msg_OVERLAYIMG_FILEERR, "Unsupported file type. The supported file type is Windows 24-bit/16-bit RGB 1555 BMP."},
    {"msg_OVERLAYIMG_SIZE_ERR", msg_OVERLAYIMG_SIZE_ERR, "The size of image file can not more than 500 KB."},
    {"msg_OVERLAYIMG_GIF_FILE_ERR", msg_OVERLAYIMG_GIF_FILE_ERR, "Unsupported file type. The supported file type is GIF."},
    {"msg_OVERLAYIMG_NOTSUPPORT", msg_OVERLAYIMG_NOTSUPPORT, "Not support overlay image."},
    {"msg_DDNS_TIMEOUT", msg_DDNS_TIMEOUT, "Couldn't complete the request,\nplease try again later or contact support"},
    {"msg_SERVER_OFFLINE", msg_SERVER_OFFLINE, "Server is temporarily down,\nplease try again later or contact support (912)"},
    {"msg_FAIL_UNKNOW", msg_FAIL_UNKNOW, "Domain name creation failed,\nplease try again later or contact support (911)"},
    {"msg_SUCCESS", msg_SUCCESS, "Domain name successfully created (910)"},
    {"msg_EXIST_DIFFMAC", msg_EXIST_DIFFMAC, "Domain name replaced successfully (909)"},
    {"msg_EXIST_SAMEMAC", msg_EXIST_SAMEMAC, "Domain name successfully updated (908)"},
    {"msg_CONFLICT_MAC", msg_CONFLICT_MAC, "The Domain name is already in use,\nplease choose a different Domain name (907)"},
    {"msg_INVALID_OI", msg_INVALID_OI, "Domain name creation failed,\nplease try again later or contact support (906)"},
    {"msg_INVALID_DC", msg_INVALID_DC, "Domain name creation failed,\nplease try again later or contact support (905)"},
    {"msg_INVALID_IP", msg_INVALID_IP, "Domain name creation failed,\nplease try again later or contact support (904)"},
    {"msg_NOTALLOW_MAC", msg_NOTALLOW_MAC, "This device is not allowed to work with Sorvane DDNS – Free (903)"},
    {"msg_INVALID_MAC", msg_INVALID_MAC, "Domain name creation failed,\nplease try again later or contact support (902)"},
    {"msg_INVALID_NAME", msg_INVALID_NAME, "Please enter a valid domain name (901)"},
    {"msg_WirelessMAC", msg_WirelessMAC, "Wireless MAC address:"},
    {"msg_LanMAC", msg_LanMAC, "Lan MAC address:"},
    {"msg_DeviceTitle", msg_DeviceTitle, "Device Title:"},
    {"msg_IPWizard", msg_IPWizard, "Please open IP Wizard and search again!"},
    {"msg_InsertLan", msg_InsertLan, "Please insert the lan cabel!"},
    {"msg_RemoveLan", msg_RemoveLan, "Please remove the lan cabel!"},
    {"msg_Reconnection", msg_Reconnection, "Reconnection"},
    {"msg_ChangeProfile", msg_ChangeProfile, "Change profile mode"},
    {"msg_ChangeProfileMotionMaskAOI", msg_ChangeProfileMotionMaskAOI, "Change profile mode, please remember to reconfig motion, <br/> privacy mask, and AOI windows."},
    {"msg_ChangeProfileMaskAOI", msg_ChangeProfileMaskAOI, "Change profile mode, please remember to reconfig privacy mask <br/> and AOI windows."},
    {"msg_ChangeProfileMotionAOI", msg_ChangeProfileMotionAOI, "Change profile mode, please remember to reconfig motion <br/> and AOI windows."},
    {"msg_ChangeProfileMotionMask", msg_ChangeProfileMotionMask, "Change profile mode, please remember to reconfig motion <br/> and privacy mask windows."},
    {"msg_ChangeProfileAOI", msg_ChangeProfileAOI, "Change profile mode, please remember to reconfig AOI window."},
    {"msg_ChangeProfileMask", msg_ChangeProfileMask, "Change profile mode, please remember to reconfig privacy mask window."},
    {"msg_ChangeProfileMotion", msg_ChangeProfileMotion, "Change profile mode, please remember to reconfig motion window."},
    {"msg_ChangePPPoE", msg_ChangePPPoE, "Change PPPoE setting"},
    {"msg_ChangePort", msg_ChangePort, "Change port"},
    {"msg_WirelessConfig", msg_WirelessConfig, "Change wireless config"},
    {"msg_WiredOnly", msg_WiredOnly, "System is wired (Ethernet) only"},
    {"msg_ChangeConfig", msg_ChangeConfig, "Change Config"},
    {"msg_FWUpgrade", msg_FWUpgrade, "Firmware Upgrade "},
    {"msg_ChangeIP", msg_ChangeIP, "Change IP address"},
    {"msg_ChangeMAC", msg_ChangeMAC, "Change MAC address"},
    {"msg_RestoreParam", msg_RestoreParam, "Restore parameter"},
    {"msg_HardFactoryDefault", msg_HardFactoryDefault, "Hard factory default"},
    {"msg_FactoryDefault", msg_FactoryDefault, "Factory default"},
    {"msg_WirelessErr", msg_WirelessErr, "Wireless : DHCP fail \n Please confirm the wireless setting!"},
    {"msg_WirelessReady", msg_WirelessReady, "Watting for wireless ready... \n Please confirm the wireless setting!"},
    {"msg_Seconds", msg_Seconds, " seconds"},
    {"msg_PleaseWait", msg_PleaseWait, "Please wait "},
    {"msg_SystReboot", msg_SystReboot, "System reboot"},
    {"msg_BackBtn", msg_BackBtn, "Back"},
    {"msg_BockSelfErr", msg_BockSelfErr, "You can not block yourself"},
    {"msg_SysBusy", msg_SysBusy, "Can not service right now, please try later."},
    {"msg_FWChecksumErr", msg_FWChecksumErr, "Firmware checksum error"},
    {"msg_FWUpgradeErr", msg_FWUpgradeErr, "Firmware upgrade fail"},
    {"msg_ModelNameErr", msg_ModelNameErr, "Model name not match (Original: %s, Backup file: %s)"},
    {"msg_FileLengthErr", msg_FileLengthErr, "File length error"},
    {"msg_wait_FWUpgrade", msg_wait_FWUpgrade, "Please wait, and do not power off the machine ..."},
    {"msg_wait_verifyFW", msg_wait_verifyFW, "Verify Firmware ..."},
};

TEST(MessageTablesTest, EveryTableHoldsTheLanguagesInOrderThenTheEndPair)
{
    EXPECT_EQ(std::size(kTables), 58u);
    for (const TableRow &t : kTables) {
        for (int i = 0; i < MSG_LANGUAGE_COUNT; ++i) {
            ASSERT_NE(t.table[i].language, nullptr) << t.name << " " << i;
            EXPECT_STREQ(t.table[i].language, kLanguages[i]) << t.name;
            ASSERT_NE(t.table[i].text, nullptr) << t.name << " " << kLanguages[i];
            EXPECT_NE(t.table[i].text[0], '\0') << t.name << " " << kLanguages[i];
        }
        EXPECT_STREQ(t.table[0].text, t.english) << t.name;
        EXPECT_EQ(t.table[MSG_LANGUAGE_COUNT].language, nullptr) << t.name;
        EXPECT_EQ(t.table[MSG_LANGUAGE_COUNT].text, nullptr) << t.name;
    }
}

TEST(MessageTablesTest, LooksUpTheExactLanguageName)
{
    EXPECT_STREQ(msg_text(msg_BackBtn, "English"), "Back");
    EXPECT_STREQ(msg_text(msg_BackBtn, "Korean_Teskar"), "Back");  // untranslated: English text
    EXPECT_STREQ(msg_text(msg_BackBtn, "english"), "");
    EXPECT_STREQ(msg_text(msg_BackBtn, "Korean_"), "");
    EXPECT_STREQ(msg_text(msg_BackBtn, ""), "");
    EXPECT_STREQ(msg_text(msg_BackBtn, nullptr), "");
}

class MessagePagesTest : public ::testing::Test {
protected:
    // What one page writer puts on the socket.
    static std::string page_of(const std::function<void(httpd_fd *)> &write_page)
    {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        httpd_fd conn{};
        conn.fd = sv[0];
        write_page(&conn);
        close(sv[0]);
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(sv[1], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        close(sv[1]);
        return out;
    }

    static std::string error_page(const char *id, const char *language, const char *first = nullptr,
                                  const char *second = nullptr, int with_head = 0)
    {
        return page_of([&](httpd_fd *c) { send_cgi_error(c, id, language, first, second, with_head); });
    }

    static std::string message_page(const char *id, const char *language)
    {
        return page_of([&](httpd_fd *c) { send_cgi_message(c, id, language); });
    }

    // The body of the string literal that starts right after open in page and is closed by quote.
    static std::string literal_after(const std::string &page, const std::string &open, char quote)
    {
        size_t at = page.find(open);
        if (at == std::string::npos)
            return "<no literal>";
        at += open.size();
        size_t end = at;
        while (end < page.size() && page[end] != quote)
            end += page[end] == '\\' ? 2 : 1;
        return page.substr(at, end - at);
    }

    // Decodes a JavaScript string literal's body; fails the test on anything a script could not parse.
    static std::string decode_js(const std::string &body, char quote)
    {
        std::string out;
        for (size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            EXPECT_NE(c, '\n') << "raw line break in literal";
            EXPECT_NE(c, '\r') << "raw line break in literal";
            EXPECT_NE(c, quote) << "unescaped quote in literal";
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++i == body.size()) {
                ADD_FAILURE() << "literal ends in a backslash";
                break;
            }
            switch (body[i]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '/': out += '/'; break;
            default: ADD_FAILURE() << "unexpected escape \\" << body[i];
            }
        }
        return out;
    }

    static std::string error_message(const std::string &page)
    {
        return decode_js(literal_after(page, "innerHTML = \"", '"'), '"');
    }
};

constexpr const char *kHead = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

TEST_F(MessagePagesTest, ErrorPageWithHeadInEnglish)
{
    std::string page = error_page("[MSG_SYSBUSY]", "English", nullptr, nullptr, 1);
    EXPECT_EQ(page, std::string(kHead) +
                        "<html>\n<head>\n<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'/> </head>\n"
                        "<body bgcolor=\"#FFFFFF\">\n"
                        "<font id=\"msg1\" style=\"color:#000000; font-size: 14pt; font-weight: bold; "
                        "position: absolute;left:100px;top:120px\"></font>\n"
                        "<input style=\"position: absolute;left:100px;top:150px\" type=button value='Back' "
                        "onclick=\"javascript:history.back();\"></input>\n</body>\n"
                        "<script>document.getElementById('msg1').innerHTML = \"Can not service right now, "
                        "please try later.\";</script>\n</html>\n");
}

TEST_F(MessagePagesTest, ErrorPageWithoutHeadStartsWithThePage)
{
    std::string page = error_page("[FWUPGRADEFAIL]", "English");
    EXPECT_EQ(page.rfind("<html>\n", 0), 0u);
    EXPECT_EQ(error_message(page), "Firmware upgrade fail");
}

TEST_F(MessagePagesTest, BackButtonLeadsWhereTheIdentifierSays)
{
    const struct {
        const char *id;
        const char *action;
        const char *message;
    } cases[] = {
        {"[MSG_OSDFILEERR]", "javascript:window.location='/asp/osd.asp';", "File length error"},
        {"[MSG_FILELENGTHERR]", "javascript:history.back();", "File length error"},
        {"[MSG_OVERLAYIMGNOTSUPPORT]", "javascript:window.location='/asp/overlayimage.asp';", "Not support overlay image."},
        {"[MSG_OVERLAYIMG_GIF_FILE_ERR]", "javascript:window.location='/asp/overlayimage.asp';",
         "Unsupported file type. The supported file type is GIF."},
        {"[MSG_OVERLAYIMG_SIZE_ERR]", "javascript:history.back();", "The size of image file can not more than 500 KB."},
        {"[MSG_CREATECERTIFICATENOTSUPPORT]", "javascript:history.back();", ""},
    };
    for (const auto &c : cases) {
        std::string page = error_page(c.id, "English");
        EXPECT_NE(page.find(std::string("onclick=\"") + c.action + "\""), std::string::npos) << c.id;
        EXPECT_EQ(error_message(page), c.message) << c.id;
    }
}

TEST_F(MessagePagesTest, LanguageChoosesTheText)
{
    // A language without a translation shows the English text and button.
    std::string page = error_page("[MSG_BLOCKSELFERR]", "Japanese");
    EXPECT_EQ(error_message(page), "You can not block yourself");
    EXPECT_NE(page.find("value='Back'"), std::string::npos);

    // Names are matched exactly: no message and no button label.
    page = error_page("[MSG_BLOCKSELFERR]", "english");
    EXPECT_EQ(error_message(page), "");
    EXPECT_NE(page.find("value=''"), std::string::npos);
}

TEST_F(MessagePagesTest, WaitingMessagesAreNotErrorMessages)
{
    EXPECT_EQ(error_message(error_page("[MSG_WAIT_VERIFYFIRMWARE]", "English")), "");
    std::string page = message_page("[MSG_SYSBUSY]", "English");
    EXPECT_NE(page.find("innerHTML = '';"), std::string::npos);
}

TEST_F(MessagePagesTest, ModelNameErrorFillsInTheTwoNames)
{
    EXPECT_EQ(error_message(error_page("[MSG_MODELNAMEERR]", "English", "A", "B")),
              "Model name not match (Original: A, Backup file: B)");
    // Missing names and conversions inside the names are taken as plain text.
    EXPECT_EQ(error_message(error_page("[MSG_MODELNAMEERR]", "English", nullptr, "%s%n")),
              "Model name not match (Original: , Backup file: %s%n)");
}

TEST_F(MessagePagesTest, NamesWithQuotesBackslashesAndLineBreaksStayInsideTheLiteral)
{
    std::string page = error_page("[MSG_MODELNAMEERR]", "English", "IP\"cam\\1\n'x'", "</script><b>&");
    // The literal decodes to HTML that shows the names as typed, and nothing ends the script early.
    EXPECT_EQ(error_message(page), "Model name not match (Original: IP&quot;cam\\1\n&#39;x&#39;, "
                                   "Backup file: &lt;/script&gt;&lt;b&gt;&amp;)");
    EXPECT_EQ(page.find("</script>"), page.rfind("</script>"));
    std::string tail = page.substr(page.find("innerHTML = \""));
    EXPECT_EQ(tail.find('\n'), tail.find(";</script>\n") + 10);
}

TEST_F(MessagePagesTest, WaitingPage)
{
    std::string page = message_page("[MSG_WAIT_FIRMWAREUPGRADE]", "English");
    EXPECT_EQ(page,
              "<html>\n<head>\n<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'/> </head>\n"
              "<body bgcolor=\"#FFFFFF\">\n"
              "<font id=\"msg\" style=\"color:#000000; font-size: 14pt; font-weight: bold; "
              "position: absolute;left:100px;top:90px\"></font>\n</body>\n"
              "<script>\ndocument.getElementById('msg').innerHTML = 'Please wait, and do not power off the "
              "machine ...';\n</script>\n</html>\n");
    EXPECT_EQ(decode_js(literal_after(message_page("[MSG_WAIT_VERIFYFIRMWARE]", "TC"), "innerHTML = '", '\''), '\''),
              "Verify Firmware ...");
}

TEST_F(MessagePagesTest, NoSocketNoPage)
{
    EXPECT_EQ(page_of([](httpd_fd *c) {
                  int fd = c->fd;
                  c->fd = -1;
                  send_cgi_error(c, "[MSG_SYSBUSY]", "English", nullptr, nullptr, 1);
                  send_cgi_message(c, "[MSG_WAIT_FIRMWAREUPGRADE]", "English");
                  c->fd = fd;
              }),
              "");
    send_cgi_error(nullptr, "[MSG_SYSBUSY]", "English", nullptr, nullptr, 1);
    send_cgi_message(nullptr, "[MSG_SYSBUSY]", "English");
}

TEST(MessageLanguageTest, TakesTheLngFieldOfTheUrl)
{
    const struct {
        const char *url;
        const char *language;
    } cases[] = {
        {"/cgi-bin/upload.cgi?lng=Japanese", "Japanese"},
        {"/cgi-bin/upload.cgi?a=1&lng=TC&b=2", "TC"},
        {"/cgi-bin/upload.cgi", "English"},
        {"/cgi-bin/upload.cgi?lng=&b=2", "English"},
        {"/cgi-bin/upload.cgi?xlng=TC", "English"},
        {"/cgi-bin/upload.cgi?xlng=TC&lng=SC", "SC"},
        {nullptr, "English"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(language_from_url(c.url), c.language) << (c.url ? c.url : "null");
}
}
