// The on-screen text CGIs through camcgi-host --simulate: setosd.cgi texts and switches, glyph
// files of each firmware major version, overlay pictures on a GIF and a BMP platform, and the
// levels their rows demand.
#include "tests/camera/camera_host.h"
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char kOperatorAuth[] = "Authorization: Basic b3A6b3BwYXNz\r\n";  // op:oppass, an administrator
// An administrator "op" beside the super user "admin".
const std::vector<std::string> kTwoAccounts = {"user.username=admin,op", "user.password=admin,oppass",
                                               "user.group=administrator,administrator", "user.ptzcontrol=ptz,ptz"};

bool has(const std::optional<std::string> &text, const std::string &part)
{
    return text && text->find(part) != std::string::npos;
}

// Texts of the message pages the refusals answer with.
const std::string kOsdPageButton = "window.location='/asp/osd.asp'";
const std::string kOverlayPageButton = "window.location='/asp/overlayimage.asp'";
const std::string kSizeText = "The size of image file can not more than 500 KB.";

class SetosdHost : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(camera.host.started()) << camera.host.error(); }
    // One setosd.cgi request: the head and an empty body.
    void setosd(const std::string &query)
    {
        std::optional<HttpResponse> r = camera.get("/setosd.cgi?" + query);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "");
    }
    CameraHost camera{{}};
};

TEST_F(SetosdHost, TextsAreStoredConvertedOrRefusedWholeAndEachStoredOneIsSent)
{
    const struct {
        const char *query;
        std::optional<std::string> text;  // Image.I0.Text.String after it
        bool sent;                        // "reconfig_osd" follows
    } cases[] = {
        {"String=Cam1", "Cam1", true},
        {"String=Cam%201&DateEnabled=yes", "Cam1", false},  // a blank refuses the text, not the switch before it
        {"String=20%26%23176%3BC", "20\xB0" "C", true},
        {"String=%26%23186%3B-5%25", "\xBA-5%", true},
        {"String=Gate%231", "\xBA-5%", false},  // "#" only for the "Brask" brand
        {"String=A.b:C-d%2F%5C%3D789012345", "A.b:C-d/\\=789012345", true},  // 19 characters
        {"String=A.b:C-d%2F%5C%3D7890123456", "A.b:C-d/\\=789012345", false},  // 20
        {"String=caf%C3%A9", "A.b:C-d/\\=789012345", false},
        {"String=", "", true},
    };
    Lines sent;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        setosd(c.query);
        EXPECT_EQ(camera.setting("Image.I0.Text.String"), c.text);
        if (c.sent)
            sent.push_back("reconfig_osd");
        EXPECT_TRUE(camera.pipe_is("/tmp/stream", sent)) << "a refused text sends nothing";
    }
    EXPECT_EQ(camera.setting("Image.I0.Text.DateEnabled"), "yes");
}

TEST_F(SetosdHost, SwitchesAndPlacesPassTheirFormsAndRegenerateTheirPages)
{
    setosd("DateEnabled=yes&ClockEnabled=maybe&OverlayImageEnabled=yes&OverlayImageX=120&OverlayImageY=-4");
    EXPECT_EQ(camera.setting("Image.I0.Text.DateEnabled"), "yes");
    EXPECT_EQ(camera.setting("Image.I0.Text.ClockEnabled"), "no");  // not a switch value: not stored
    EXPECT_EQ(camera.setting("Image.I0.Overlay.Enabled"), "yes");
    EXPECT_EQ(camera.setting("Image.I0.Overlay.X"), "120");
    EXPECT_EQ(camera.setting("Image.I0.Overlay.Y"), "0");  // not a place
    EXPECT_TRUE(has(camera.file("/tmp/www/asp/overlayimage.asp"), "name=\"OverlayImageX\" size=\"5\" value=\"120\""));
    EXPECT_TRUE(camera.pipe_is("/tmp/stream", {"reconfig_osd"}));

    // Stored without the modified mark, the values cause no write of their own, and a commit
    // writes only a store with marked changes: they go out with the next marked one.
    setosd("TextEnabled=yes&Commit=yes");
    EXPECT_FALSE(has(camera.file("/mnt/mtd/settings.conf"), "Image.I0.Overlay.X=120"));
    EXPECT_FALSE(has(camera.file("/mnt/mtd/settings.conf"), "Image.I0.Text.TextEnabled=yes"));
    EXPECT_TRUE(camera.pipe_is("/tmp/stream", {"reconfig_osd", "reconfig_osd"}));
    std::optional<HttpResponse> glyphs = camera.upload("/userdeftext.cgi", "\x01" + std::string(144, '\x01'), "font.bin");
    ASSERT_TRUE(glyphs);
    EXPECT_TRUE(wait_until([&] { return has(camera.file("/mnt/mtd/settings.conf"), "\nImage.I0.Overlay.X=120\n"); }));
    EXPECT_TRUE(has(camera.file("/mnt/mtd/settings.conf"), "\nImage.I0.Text.TextEnabled=yes\n"));
}

TEST(SetosdBrands, TheBraskBrandKeepsMoreSigns)
{
    CameraHost camera({"Brand.Brand=Brask"});
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    camera.put("/tmp/nodauthflag", "1");  // a local test passes without the MAC-derived account
    ASSERT_TRUE(camera.get("/setosd.cgi?String=Gate%231%7B%40%7D"));
    EXPECT_EQ(camera.setting("Image.I0.Text.String"), "Gate#1{@}");
    ASSERT_TRUE(camera.get("/setosd.cgi?String=Gate%221"));  // a double quote is not among them
    EXPECT_EQ(camera.setting("Image.I0.Text.String"), "Gate#1{@}");
    EXPECT_TRUE(camera.pipe_is("/tmp/stream", {"reconfig_osd"}));
}

TEST(SetosdUtf8, TheUtf8TextIsSavedOrRemovedWhereTheModelShowsIt)
{
    CameraHost camera({"Properties.Image.SupportUTF8OSD=yes"});
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    for (const char *query : {"UTF8OSDEnabled=YES&UTF8OSDStr=%E6%97%A5%E6%9C%AC", "UTF8OSDEnabled=yes",
                              "UTF8OSDEnabled=no", "UTF8OSDEnabled=maybe"})
        ASSERT_TRUE(camera.get(std::string("/setosd.cgi?") + query)) << query;
    EXPECT_TRUE(camera.pipe_is("/tmp/stream", {"reconfig_osd", "reconfig_osd"}));
    EXPECT_EQ(camera.messages(), (Lines{"g_F_nSaveUTF8OSD \xE6\x97\xA5\xE6\x9C\xAC 6", "g_S_RemoveUTF8OSD"}));

    CameraHost plain({});
    ASSERT_TRUE(plain.host.started()) << plain.host.error();
    ASSERT_TRUE(plain.get("/setosd.cgi?UTF8OSDEnabled=no"));
    ASSERT_TRUE(plain.get("/setosd.cgi?String=x"));
    EXPECT_TRUE(plain.pipe_is("/tmp/stream", {"reconfig_osd"}));  // the second request's only
    EXPECT_TRUE(plain.messages().empty());
}

std::string repeat(const std::string &text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Glyph files: 36-byte glyphs before firmware 6, a header byte 1 and 144-byte glyphs from 6 on.
TEST(GlyphFiles, EachMajorVersionTakesItsOwnLayout)
{
    struct Upload {
        std::string file;
        std::vector<std::string> glyphs;  // Image.OSDFont1, 2, ... as stored after it
        std::string references;           // the text after it
        bool accepted;
    };
    const struct {
        const char *version;
        std::vector<Upload> uploads;  // in turn on one camera
    } cameras[] = {
        {"5.S.1.2",
         {{std::string(36, '\x01') + std::string(36, '\xAB'), {repeat("01", 36), repeat("AB", 36)}, "|01|02", true},
          {std::string(73, '\x01'), {repeat("01", 36), repeat("AB", 36)}, "|01|02", false},
          {std::string(756, '\x02'), {repeat("01", 36), repeat("AB", 36)}, "|01|02", false},  // 21 glyphs
          {std::string(36, '\x00'), {repeat("00", 36), repeat("AB", 36)}, "|01", true}}},
        {"6.T.2.4.17",
         {{"\x01" + std::string(144, '\x0f') + std::string(144, '\xf0'), {repeat("0F", 144), repeat("F0", 144)},
           "|01|02", true},
          {std::string(1, '\x00') + std::string(144, '\x0f'), {repeat("0F", 144), repeat("F0", 144)}, "|01|02", false},
          {"\x01" + std::string(145, '\x0f'), {repeat("0F", 144), repeat("F0", 144)}, "|01|02", false},
          {"\x01", {repeat("0F", 144), repeat("F0", 144)}, "", true}}},
    };
    for (const auto &c : cameras) {
        SCOPED_TRACE(c.version);
        CameraHost camera({std::string("Properties.Firmware.SoftwareVersion=") + c.version,
                           "Image.I0.Text.TextEnabled=yes"});
        ASSERT_TRUE(camera.host.started()) << camera.host.error();
        Lines sent;
        for (const Upload &u : c.uploads) {
            SCOPED_TRACE(u.file.size());
            std::optional<HttpResponse> r = camera.upload("/userdeftext.cgi?lng=English", u.file, "font.bin");
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
            if (u.accepted) {
                EXPECT_NE(r->body.find("<h1>On-screen text</h1>"), std::string::npos);  // the regenerated page
                sent.push_back("reconfig_osd");  // the text is shown: its change reaches the encoder
            } else {
                EXPECT_NE(r->body.find(kOsdPageButton), std::string::npos);
            }
            for (size_t k = 0; k < u.glyphs.size(); ++k)
                EXPECT_EQ(camera.setting("Image.OSDFont" + std::to_string(k + 1)), u.glyphs[k]) << k + 1;
            EXPECT_EQ(camera.setting("Image.I0.Text.String"), u.references);
            EXPECT_EQ(camera.setting("Image.I0.Text.BackupString"), u.references);
            EXPECT_EQ(camera.setting("Image.UserDefStringEnabled"), "yes");
            EXPECT_TRUE(camera.pipe_is("/tmp/stream", sent));
        }
    }
}

// An upload the reader cannot take (no file part, no body, a body far past any glyph file) gets
// the reader's own result, which the dispatcher answers with nothing; nothing is stored.
TEST(GlyphFiles, AnUploadThatCannotBeReadIsAnsweredByTheDispatcher)
{
    CameraHost camera({"Properties.Firmware.SoftwareVersion=6.T.2.4.17", "Image.I0.Text.String=Gate"});
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    const struct {
        const char *name;
        std::string request;
    } cases[] = {
        {"no file part", http_post("/userdeftext.cgi?lng=English", "text/plain", "\x01", kAdminAuth)},
        {"no body", http_post("/userdeftext.cgi?lng=English", multipart_type(), "", kAdminAuth)},
        {"past any glyph file", http_post("/userdeftext.cgi?lng=English", multipart_type(),
                                          multipart_body("\x01" + std::string(144 * 500, '\x01'), "font.bin"), kAdminAuth)},
    };
    const std::optional<std::string> glyph = camera.setting("Image.OSDFont1");
    const std::optional<std::string> user_defined = camera.setting("Image.UserDefStringEnabled");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(camera.host.port(), 20000);
        ASSERT_TRUE(client.send(c.request));
        EXPECT_EQ(client.read_until_closed(20000), std::optional<std::string>(""));
        EXPECT_EQ(camera.setting("Image.I0.Text.String"), "Gate");
        EXPECT_EQ(camera.setting("Image.OSDFont1"), glyph);
        EXPECT_EQ(camera.setting("Image.UserDefStringEnabled"), user_defined);
    }
}

// A camera that shows overlay pictures, on a GIF platform (6.T) or a BMP one (6.K).
class OverlayHost {
public:
    explicit OverlayHost(const char *version, std::vector<std::string> more = {})
        : camera(with_version(version, std::move(more)))
    {
    }
    std::optional<HttpResponse> upload(const std::string &content, const std::string &name,
                                       const char *auth = kAdminAuth)
    {
        return camera.upload("/overlayimage.cgi?lng=English", content, name, auth);
    }
    CameraHost camera;

private:
    static std::vector<std::string> with_version(const char *version, std::vector<std::string> more)
    {
        more.push_back(std::string("Properties.Firmware.SoftwareVersion=") + version);
        more.push_back("Properties.Image.SupportImageOverlay=yes");
        return more;
    }
};

TEST(OverlayPictures, AGifIsConvertedAndStoredWithItsPathAndSize)
{
    OverlayHost overlay("6.T.2.4.17");
    CameraHost &camera = overlay.camera;
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    camera.put("/mnt/mtd/old.bmp", "old");
    camera.put("/mnt/mtd/old.gif", "old");
    const std::string picture = gif(320, 96);
    std::optional<HttpResponse> r = overlay.upload(picture, "C:\\pictures\\logo.gif");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("<h1>Overlay picture</h1>"), std::string::npos);
    EXPECT_NE(r->body.find("/mnt/mtd/logo.gif"), std::string::npos);  // the page shows the stored picture
    EXPECT_EQ(camera.file("/mnt/mtd/logo.gif"), picture);  // what the simulated tool made of it
    EXPECT_FALSE(camera.file("/tmp/overlay.out"));
    EXPECT_FALSE(camera.file("/mnt/mtd/old.bmp"));
    EXPECT_FALSE(camera.file("/mnt/mtd/old.gif"));
    EXPECT_EQ(camera.setting("OverlayImage.I1.Filename"), "/mnt/mtd/logo.gif");
    EXPECT_EQ(camera.setting("OverlayImage.I1.Resolution"), "320x96");
    EXPECT_EQ(camera.commands(), Lines{"osd_tool -o /tmp/overlay.out /tmp/overlay.gif"});
    EXPECT_TRUE(camera.pipe_is("/tmp/stream", {"reconfig_osd"}));

    // A BMP is no picture here; the stored one stays.
    r = overlay.upload(bmp(16, 16), "logo.bmp");
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("The supported file type is GIF."), std::string::npos);
    EXPECT_EQ(camera.file("/mnt/mtd/logo.gif"), picture);
    EXPECT_EQ(camera.setting("OverlayImage.I1.Filename"), "/mnt/mtd/logo.gif");
}

TEST(OverlayPictures, ABmpIsStoredUnderAPlainNameOnly)
{
    OverlayHost overlay("6.K.1.0.3");
    CameraHost &camera = overlay.camera;
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    const struct {
        const char *client_name;
        const char *stored_as;
    } names[] = {
        {"C:\\pictures\\logo.bmp", "logo.bmp"},
        {"/home/me/sun-2_b.bmp", "sun-2_b.bmp"},
        {"settings.conf", "1.bmp"},  // not a picture's name: the store beside it is never overwritten
        {"../../etc/passwd.bmp", "passwd.bmp"},
        {".bmp", "1.bmp"},
        {"my logo.bmp", "1.bmp"},
        {"LOGO.BMP", "1.bmp"},
        {"", "1.bmp"},
    };
    uint32_t width = 10;
    for (const auto &n : names) {
        SCOPED_TRACE(n.client_name);
        const std::string picture = bmp(++width, 7);
        std::optional<HttpResponse> r = overlay.upload(picture, n.client_name);
        ASSERT_TRUE(r);
        EXPECT_NE(r->body.find("<h1>Overlay picture</h1>"), std::string::npos);
        const std::string stored = std::string("/mnt/mtd/") + n.stored_as;
        EXPECT_EQ(camera.file(stored), picture);
        EXPECT_EQ(camera.setting("OverlayImage.I1.Filename"), stored);
        EXPECT_EQ(camera.setting("OverlayImage.I1.Resolution"), std::to_string(width) + "x7");
    }
    EXPECT_TRUE(camera.commands().empty());  // a BMP needs no conversion
    EXPECT_FALSE(camera.file("/etc/passwd.bmp"));
    EXPECT_TRUE(wait_until([&] { return has(camera.file("/mnt/mtd/settings.conf"), "\nOverlayImage.I1.Filename=/mnt/mtd/1.bmp\n"); }));
    EXPECT_FALSE(camera.file("/mnt/mtd/logo.bmp"));  // each upload replaced the one before
}

TEST(OverlayPictures, RefusedPicturesAnswerTheirPagesAndKeepTheStoredOne)
{
    OverlayHost overlay("6.K.1.0.3");
    CameraHost &camera = overlay.camera;
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    const std::string picture = bmp(64, 32);
    ASSERT_TRUE(overlay.upload(picture, "logo.bmp"));
    ASSERT_EQ(camera.file("/mnt/mtd/logo.bmp"), picture);

    std::string too_big = bmp(400, 426);  // 511,254 bytes: under the cap ...
    too_big += std::string(512001 - too_big.size(), '\0');  // ... until it is padded past it
    const struct {
        const char *name;
        std::string file;
        std::string page_text;
    } refused[] = {
        {"512,001 bytes", too_big, kSizeText},
        {"no BMP at all", "GIF89a not this", kOverlayPageButton},
        {"headers cut short", bmp(64, 32).substr(0, 40), kOverlayPageButton},
        {"no width", bmp(0, 32), kOverlayPageButton},
        {"pixels outside the file", bmp(64, 32).replace(10, 4, le32(900000)), kOverlayPageButton},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        std::optional<HttpResponse> r = overlay.upload(c.file, "other.bmp");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_NE(r->body.find(c.page_text), std::string::npos) << r->body;
        EXPECT_EQ(camera.file("/mnt/mtd/logo.bmp"), picture);
        EXPECT_FALSE(camera.file("/mnt/mtd/other.bmp"));
        EXPECT_EQ(camera.setting("OverlayImage.I1.Filename"), "/mnt/mtd/logo.bmp");
        EXPECT_EQ(camera.setting("OverlayImage.I1.Resolution"), "64x32");
    }
}

TEST(OverlayPictures, AModelWithoutOverlaysRefusesEveryPicture)
{
    CameraHost camera({"Properties.Firmware.SoftwareVersion=6.K.1.0.3"});
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    std::optional<HttpResponse> r = camera.upload("/overlayimage.cgi", bmp(8, 8), "logo.bmp");
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("Not support overlay image."), std::string::npos);
    EXPECT_FALSE(camera.file("/mnt/mtd/logo.bmp"));
    EXPECT_EQ(camera.setting("OverlayImage.I1.Filename"), "");
}

TEST(OsdRows, TheOverlayPictureNeedsTheSuperUserAndTheTextAnAdministrator)
{
    OverlayHost overlay("6.K.1.0.3", kTwoAccounts);
    CameraHost &camera = overlay.camera;
    ASSERT_TRUE(camera.host.started()) << camera.host.error();
    std::optional<HttpResponse> r = overlay.upload(bmp(8, 8), "logo.bmp", kOperatorAuth);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_FALSE(camera.file("/mnt/mtd/logo.bmp"));
    r = overlay.upload(bmp(8, 8), "logo.bmp");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(camera.file("/mnt/mtd/logo.bmp"));

    r = camera.get("/setosd.cgi?String=op1", kOperatorAuth);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(camera.setting("Image.I0.Text.String"), "op1");
    r = camera.upload("/userdeftext.cgi", "\x01" + std::string(144, '\x01'), "font.bin", kOperatorAuth);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(camera.setting("Image.I0.Text.String"), "|01");
    r = camera.get("/setosd.cgi?String=x", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
}

}  // namespace
