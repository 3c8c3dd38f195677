#include "camera/osd_cgis.h"

#include "core/message_pages.h"
#include "core/page_tree.h"
#include "core/template_engine.h"
#include "core/upload.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/picture_checks.h"
#include "settings/applier_text.h"
#include "settings/appliers_image.h"
#include "settings/handler_common.h"
#include "settings/handlers_stream.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace camcgi {

namespace {

constexpr char kOsdPage[] = "asp/osd.asp";
constexpr char kOverlayPage[] = "asp/overlayimage.asp";
constexpr char kGifUpload[] = "/tmp/overlay.gif";
constexpr char kConvertedPicture[] = "/tmp/overlay.out";
constexpr char kConvertCommand[] = "osd_tool -o /tmp/overlay.out /tmp/overlay.gif";
constexpr long kGlyphFileMax = 2881;  // a header byte and 20 glyphs of 144 bytes

constexpr std::string_view kTextKept = "\\%=:-./";
constexpr std::string_view kBraskTextKept = "!#$&()*+,;<>?@[]^_`{|}~";

// The text and picture switches and places setosd.cgi stores as they come.
struct OsdField {
    const char *field;
    const char *key;
    bool picture;  // of the overlay picture's page, else of the text's
};
constexpr OsdField kOsdFields[] = {
    {"DateEnabled", "Image.I0.Text.DateEnabled", false},
    {"ClockEnabled", "Image.I0.Text.ClockEnabled", false},
    {"TextEnabled", "Image.I0.Text.TextEnabled", false},
    {"OverlayImageEnabled", "Image.I0.Overlay.Enabled", true},
    {"OverlayImageX", "Image.I0.Overlay.X", true},
    {"OverlayImageY", "Image.I0.Overlay.Y", true},
};

// Glyph files: before firmware 6, 1 to 20 glyphs of 36 bytes; from 6 on, a header byte 1 and 0 to
// 20 glyphs of 144 bytes.
struct GlyphFormat {
    size_t glyph;
    size_t first;  // bytes before the first glyph
};
GlyphFormat glyph_format()
{
    return firmware_major() < 6 ? GlyphFormat{36, 0} : GlyphFormat{144, 1};
}

bool glyph_file_fits(std::string_view file)
{
    const size_t s = file.size();
    if (firmware_major() < 6)
        return s >= 1 && s <= 720 && s % 36 == 0;
    return s >= 1 && s <= static_cast<size_t>(kGlyphFileMax) && (s - 1) % 144 == 0 && file[0] == 1;
}

// Platforms "6.S" and "6.T" take a GIF overlay picture, the others a BMP.
bool gif_platform()
{
    std::string version = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    return platform_is(version, "6.S") || platform_is(version, "6.T");
}

// A refused upload: its page, written before the dispatcher's head, and the buffer released.
int refuse_upload(httpd_fd *conn, const char *url, const char *message, int result)
{
    send_cgi_page_head(conn);
    send_cgi_error(conn, message, language_from_url(url).c_str(), nullptr, nullptr, 0);
    release_upload(conn);
    return result;
}

// GIF pictures are converted by the camera's tool; the converted file is what the encoder reads.
bool convert_gif(std::string_view picture, std::string &converted)
{
    remove_file(kConvertedPicture);  // a file left by an earlier run is no conversion of this one
    if (!write_file_atomic(kGifUpload, picture) || run_command(kConvertCommand) != 0)
        return false;
    std::optional<std::string> out = read_file(kConvertedPicture);
    remove_file(kConvertedPicture);
    if (!out)
        return false;
    converted = std::move(*out);
    return true;
}

bool plain_name_char(unsigned char c)
{
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
}

}  // namespace

std::string convert_osd_text(const char *text, bool brask, bool &ok)
{
    ok = false;
    if (!text)
        return {};
    std::string out;
    for (std::string_view rest(text); !rest.empty();) {
        if (rest.starts_with("&#186;") || rest.starts_with("&#176;")) {
            out += static_cast<char>(rest.starts_with("&#186;") ? 0xBA : 0xB0);
            rest.remove_prefix(6);
        } else {
            unsigned char c = static_cast<unsigned char>(rest[0]);
            bool kept = std::isalnum(c) || kTextKept.find(rest[0]) != std::string_view::npos ||
                        (brask && kBraskTextKept.find(rest[0]) != std::string_view::npos);
            if (!kept || c >= 0x80)
                return {};
            out += rest[0];
            rest.remove_prefix(1);
        }
        if (out.size() > kOsdTextMax)
            return {};
    }
    ok = true;
    return out;
}

std::string overlay_picture_name(const char *client_name, const char *extension)
{
    std::string_view name = client_name ? client_name : "";
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::string_view ext = extension;
    bool plain = !name.empty() && name[0] != '.' && name.size() > ext.size() && name.ends_with(ext);
    for (unsigned char c : name)
        plain = plain && plain_name_char(c);
    return plain ? std::string(name) : "1" + std::string(ext);
}

extern "C" {

int setosd_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    printf("setosd_cgi_in (method = %s, url = %s, content length = %d)\n", method ? method : "", url ? url : "",
           content_length);
    return cgi_in(method, url, conn, content_length, "setosd.cgi");
}

void setosd_cgi_out(const char *, httpd_fd *)
{
    bool text_fields = false, picture_fields = false;
    for (const OsdField &f : kOsdFields) {
        const char *value = get_cgi(f.field);
        if (!value)
            continue;
        (f.picture ? picture_fields : text_fields) = true;
        // A value outside its key's form never reaches the encoder.
        if (schema_accepts(schema_row_of(f.key), f.key, value, nullptr))
            nvram_set_no_modify_flag(f.key, value);
        else
            printf("setosd %s refused :%s\n", f.field, value);
    }
    if (const char *string = get_cgi("String")) {
        bool ok = false;
        std::string text = convert_osd_text(string, stored_is("Brand.Brand", "Brask"), ok);
        if (!ok) {
            printf("setosd string error :%s\n", string);
            init_cgi(nullptr);
            return;
        }
        nvram_set_no_modify_flag("Image.I0.Text.String", text.c_str());
        text_fields = true;
    }
    bool utf8_changed = false;
    if (setting_equals("Properties.Image.SupportUTF8OSD", "yes")) {
        const char *enabled = get_cgi("UTF8OSDEnabled");
        const char *utf8 = get_cgi("UTF8OSDStr");
        if (same_nocase(enabled, "yes") && utf8) {
            g_F_nSaveUTF8OSD(utf8, static_cast<int>(std::strlen(utf8)));
            utf8_changed = true;
        } else if (enabled && std::strcmp(enabled, "no") == 0) {
            g_S_RemoveUTF8OSD();
            utf8_changed = true;
        }
    }
    if (same_nocase(get_cgi("Commit"), "yes"))
        nvram_commit();
    if (text_fields)
        update_www(kOsdPage, 0);
    if (picture_fields)
        update_www(kOverlayPage, 0);
    if (text_fields || picture_fields || utf8_changed)
        send_stream_command(StreamPipeCommand::reconfig_osd);
    init_cgi(nullptr);
}

int userdeftext_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!conn)
        return CGI_FAIL;
    int r = cgi_file_in_capped(method, url, conn, content_length, kGlyphFileMax);
    if (r != CGI_DONE)
        return r;  // the dispatcher answers an upload that could not be read
    if (!glyph_file_fits(uploaded_file(conn)))
        return refuse_upload(conn, url, "[MSG_OSDFILEERR]", CGI_ERROR_PAGE_SENT);
    return CGI_DONE;
}

void userdeftext_cgi_out(const char *, httpd_fd *conn)
{
    if (!conn)
        return;
    const GlyphFormat format = glyph_format();
    std::string_view file = uploaded_file(conn);
    std::string glyph, references;
    int k = 0;
    for (size_t i = format.first; i < file.size(); ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(file[i]));
        glyph += hex;
        if ((i - format.first + 1) % format.glyph != 0)
            continue;
        ++k;
        nvram_set(("Image.OSDFont" + std::to_string(k)).c_str(), glyph.c_str());
        char reference[16];
        std::snprintf(reference, sizeof reference, "|%02d", k);
        references += reference;
        glyph.clear();
    }
    nvram_set("Image.I0.Text.String", references.c_str());
    nvram_set("Image.I0.Text.BackupString", references.c_str());
    nvram_set("Image.UserDefStringEnabled", "yes");
    update_www(kOsdPage, 0);
    do_file_with_thread(kOsdPage, conn);
    release_upload(conn);
    if (stored_is("Image.I0.Text.TextEnabled", "yes")) {
        set_osd(nullptr, nullptr);
        parameter_change_handler(nullptr);
    }
}

int overlayimage_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!conn)
        return CGI_FAIL;
    if (!stored_is("Properties.Image.SupportImageOverlay", "yes"))
        return refuse_upload(conn, url, "[MSG_OVERLAYIMGNOTSUPPORT]", CGI_ERROR_PAGE_SENT);
    int r = cgi_file_in_capped(method, url, conn, content_length, kOverlayPictureMax);
    if (r == CGI_UPLOAD_SIZE || (r == CGI_DONE && conn->cgi_file_size > kOverlayPictureMax))
        return refuse_upload(conn, url, "[MSG_OVERLAYIMG_SIZE_ERR]", CGI_UPLOAD_SIZE);
    if (r != CGI_DONE)
        return refuse_upload(conn, url, "[MSG_OVERLAYIMGFILEERR]", CGI_ERROR_PAGE_SENT);
    std::string_view picture = uploaded_file(conn);
    const int length = static_cast<int>(picture.size());
    if (gif_platform() && !check_GIF_foramt(picture.data(), length))
        return refuse_upload(conn, url, "[MSG_OVERLAYIMG_GIF_FILE_ERR]", CGI_ERROR_PAGE_SENT);
    if (!gif_platform() && !check_Bitmap_foramt(picture.data(), length))
        return refuse_upload(conn, url, "[MSG_OVERLAYIMGFILEERR]", CGI_ERROR_PAGE_SENT);
    return r;
}

void overlayimage_cgi_out(const char *path, httpd_fd *conn)
{
    if (!conn)
        return;
    const bool gif = gif_platform();
    const char *extension = gif ? ".gif" : ".bmp";
    std::string_view picture = uploaded_file(conn);
    const std::string folder = mtd_folder();
    const std::string name = overlay_picture_name(conn->cgi_file_name, extension);
    const std::string target = folder + name;
    int width = 0, height = 0;
    const int length = static_cast<int>(picture.size());
    if (gif)
        g_F_n_ParseGIFResolution(picture.data(), length, &width, &height);
    else
        g_F_n_ParseBMPResolution(picture.data(), length, &width, &height);

    // The new picture replaces the old one whole, or not at all: a failure keeps the previous
    // picture and its keys.
    bool stored = false;
    if (!folder.empty()) {
        std::string converted;
        if (!gif)
            stored = store_uploaded_file(conn, target);
        else if (convert_gif(picture, converted))
            stored = write_file_atomic(target, converted);
    }
    if (!stored) {
        release_upload(conn);
        send_cgi_error(conn, "[MSG_OVERLAYIMGFILEERR]", language_from_url(path).c_str(), nullptr, nullptr, 0);
        return;
    }
    remove_matching_files(folder, ".bmp", name);
    remove_matching_files(folder, ".gif", name);
    char resolution[32];
    std::snprintf(resolution, sizeof resolution, "%dx%d", width, height);
    nvram_set("OverlayImage.I1.Filename", target.c_str());
    nvram_set("OverlayImage.I1.Resolution", resolution);
    handle_osd_change(nullptr, "");
    release_upload(conn);
    update_www(kOverlayPage, 0);  // the answer shows the picture now stored
    do_file_with_thread(kOverlayPage, conn);
}

}  // extern "C"

}  // namespace camcgi
