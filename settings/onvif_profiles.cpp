// ONVIF profile settings: onvif.cgi edits the ONVIF profiles and their encoder configurations,
// video profiles are copied into their encoder configurations, and the service's own switches.
#include "camcgi/httpd.h"
#include "core/page_tree.h"
#include "core/template_engine.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/timed_io.h"
#include "settings/applier_text.h"
#include "settings/appliers.h"
#include "settings/onvif_profiles.h"

#include "settings/param_cgis.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"
#include "settings/profile_keys.h"
#include "settings/set_buffers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace camcgi;

namespace {

constexpr int kShortAnswerTimeoutMs = 500;
constexpr size_t kRedirectBuffer = 128;
constexpr int kDelgroupScratch = 8192;
constexpr size_t kKeptServiceText = 15;  // the version and the switch survive a rebuild in 16-byte fields

constexpr int kAudio = 0;  // configuration kinds of the index lookups
constexpr int kVideo = 1;

int onvif_profiles()
{
    return setting_number("Properties.DynamicParam.MaxONVIFProfile");
}

std::string config_key(int kind, int index, const char *name)
{
    return std::string("Onvif.") + (kind == kAudio ? "AudioEncoderConfig" : "VideoEncoderConfig") +
           std::to_string(index) + "." + name;
}

std::string onvif_key(const char *group, int index, const char *name)
{
    return std::string("Onvif.") + group + std::to_string(index) + "." + name;
}

// Stores value when it differs from the stored text (letter case ignored) and its schema row
// takes it; true when stored.
bool store_valid(const std::string &key, const char *value)
{
    if (!value || stored_is(key.c_str(), value))
        return false;
    const ParamSchemaRow *row = schema_row_of(key.c_str());
    if (!row || !schema_accepts(row, key.c_str(), value, nullptr))
        return false;  // only keys of the schema, with values of their form
    nvram_set(key.c_str(), value);
    return true;
}

// The request's field of that key, stored when it is a change.
bool take(const std::string &key)
{
    return store_valid(key, get_cgi(key.c_str()));
}

bool take_stored(const std::string &key, const std::string &source)
{
    return store_valid(key, nvram_safe_get("%s", source.c_str()).c_str());
}

void add_to_count(const std::string &key, int step)
{
    std::string count = nvram_safe_get("%s", key.c_str());
    int n = count.empty() ? 0 : std::atoi(count.c_str());
    nvram_set(key.c_str(), std::to_string(std::max(n + step, 0)).c_str());
}

// The video configuration's multicast TTL serves the audio configuration of the same profile too.
void copy_video_ttl(int video, int audio)
{
    if (video >= 1)
        take_stored(config_key(kAudio, audio, "Multicast.TTL"), config_key(kVideo, video, "Multicast.TTL"));
}

struct ProfileUpdate {
    bool changed = false;
    bool restart = false;
    void note(bool stored, bool restarts)
    {
        changed = changed || stored;
        restart = restart || (stored && restarts);
    }
};

void update_video(int video, ProfileUpdate &u)
{
    // In the order they are taken; the encodings, the size and the multicast fields restart the streams.
    struct Field {
        const char *group, *name;
        bool restarts;
    };
    const Field fields[] = {
        {"VideoEncoderConfig", "Encoding", true},
        {"VideoEncoder2Config", "Encoding", true},
        {"VideoEncoderConfig", "Resolution", true},
        {"VideoEncoderConfig", "Quality", false},
        {"VideoEncoderConfig", "RateControl.FrameRateLimit", false},
        {"VideoEncoderConfig", "RateControl.BitrateLimit", false},
        {"VideoEncoderConfig", "H264.GovLength", false},
        {"VideoEncoderConfig", "H264.Profile", false},
        {"VideoEncoderConfig", "Multicast.Address", true},
        {"VideoEncoderConfig", "Multicast.Port", true},
        {"VideoEncoderConfig", "Multicast.TTL", true},
    };
    for (const Field &f : fields)
        u.note(take(onvif_key(f.group, video, f.name)), f.restarts);
}

// The audio multicast settings of an attached audio configuration, mirrored as the profile's defaults.
void update_attached_audio(int p, int video, ProfileUpdate &u)
{
    int audio = find_onvif_configuration_index(p, kAudio);
    if (!stored_is(onvif_key("Profile", p, "AudioEncoderConfigEnabled").c_str(), "yes") || audio < 1)
        return;
    const char *const names[][2] = {{"Multicast.Address", "Multicast.DefaultAddress"},
                                    {"Multicast.Port", "Multicast.DefaultPort"}};
    for (const auto &name : names) {
        std::string key = config_key(kAudio, audio, name[0]);
        u.note(take(key), true);
        if (const char *field = get_cgi(key.c_str()))
            store_valid(onvif_key("Profile", p, name[1]), field);
    }
    copy_video_ttl(video, audio);
}

void attach_audio(int p, int video, ProfileUpdate &u)
{
    nvram_set(onvif_key("Profile", p, "AudioEncoderConfigEnabled").c_str(), "yes");
    nvram_set(onvif_key("Profile", p, "AudioSourceConfigEnabled").c_str(), "yes");
    int audio = std::max(get_onvif_configuration_nousing(kAudio), 1);  // none free: the first one serves
    add_to_count(config_key(kAudio, audio, "UseCount"), 1);
    add_to_count("Onvif.AudioSourceConfig.UseCount", 1);
    std::string owners = config_key(kAudio, audio, "OwnerProfile");
    nvram_set(owners.c_str(), add_profileNo_to_ownerprofile(nvram_safe_get("%s", owners.c_str()), p).c_str());
    take(onvif_key("Profile", p, "Multicast.DefaultAddress"));
    take(onvif_key("Profile", p, "Multicast.DefaultPort"));
    u.note(take_stored(config_key(kAudio, audio, "Multicast.Address"), onvif_key("Profile", p, "Multicast.DefaultAddress")),
           true);
    u.note(take_stored(config_key(kAudio, audio, "Multicast.Port"), onvif_key("Profile", p, "Multicast.DefaultPort")),
           true);
    copy_video_ttl(video, audio);
}

void detach_audio(int p)
{
    nvram_set(onvif_key("Profile", p, "AudioEncoderConfigEnabled").c_str(), "no");
    nvram_set(onvif_key("Profile", p, "AudioSourceConfigEnabled").c_str(), "no");
    take(onvif_key("Profile", p, "Multicast.DefaultAddress"));
    take(onvif_key("Profile", p, "Multicast.DefaultPort"));
    int audio = find_onvif_configuration_index(p, kAudio);
    if (audio < 1)
        return;
    add_to_count(config_key(kAudio, audio, "UseCount"), -1);
    add_to_count("Onvif.AudioSourceConfig.UseCount", -1);
    remove_profile_from_config(p, audio, kAudio);
}

void update_audio(int p, int video, ProfileUpdate &u)
{
    std::string enabled_key = onvif_key("Profile", p, "AudioEncoderConfigEnabled");
    const char *field = get_cgi(enabled_key.c_str());
    bool was_off = stored_is(enabled_key.c_str(), "no");
    if (!field || !was_off) {
        update_attached_audio(p, video, u);
    } else {
        take(onvif_key("Profile", p, "Multicast.DefaultAddress"));
        take(onvif_key("Profile", p, "Multicast.DefaultPort"));
    }
    if (!field || stored_is(enabled_key.c_str(), field))
        return;  // no switch of the audio
    if (same_nocase(field, "yes"))
        attach_audio(p, video, u);
    else
        detach_audio(p);
}

// Updates every existing ONVIF profile from the request; the profiles that changed go into changed.
bool update_profiles(std::vector<int> &changed)
{
    bool restart = false;
    int profiles = onvif_profiles();
    for (int p = 1; p <= profiles; ++p) {
        if (nvram_safe_get("Onvif.Profile%d.Name", p).empty())
            continue;  // the ONVIF service has not made this profile
        const char *name = get_cgi(onvif_key("Profile", p, "Name").c_str());
        if (name && *name)  // an empty name would unmake the profile
            store_valid(onvif_key("Profile", p, "Name"), name);
        ProfileUpdate u;
        int video = find_onvif_configuration_index(p, kVideo);
        if (video >= 1)
            update_video(video, u);
        update_audio(p, video, u);
        if (u.changed)
            changed.push_back(p);
        restart = restart || u.restart;
    }
    return restart;
}

void answer(httpd_fd *conn, const char *redirect, bool restart)
{
    bool page = redirect && *redirect && (std::strstr(redirect, ".html") || std::strstr(redirect, ".asp"));
    if (!page) {
        if (conn)
            write_with_timeout(conn->fd, "OK\r\n", 4, kShortAnswerTimeoutMs);
        return;
    }
    if (std::strlen(redirect) >= kRedirectBuffer)
        return;  // no such page: a cut name would be another one
    if (restart) {
        add_param_cgi_response("[STREAMING_RESTART]");
        update_redirect(param_cgi_response);
        redirect = "asp/autoredirect.asp";
    }
    do_file_with_thread(redirect, conn);  // a name outside the page tree is not sent
}

bool owner_list_holds(const std::string &list, int profile)
{
    std::string number = std::to_string(profile);
    for (size_t pos = 0; pos <= list.size();) {
        size_t comma = std::min(list.find(',', pos), list.size());
        if (list.compare(pos, comma - pos, number) == 0 && comma - pos == number.size())
            return true;
        pos = comma + 1;
    }
    return false;
}

}  // namespace

extern "C" {

int onvif_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length)
{
    fprintf(stderr, "Debug: cgi_main.c:%d onvif_cgi_in\n", __LINE__);
    // The page it answers with passes the same check as param.cgi's, whatever the action.
    int result = check_redirect_page(cgi_in(method, url, conn, content_length, "onvif.cgi"), url, conn, authorization,
                                     false);
    if (result == CGI_DONE && conn)
        snprintf(conn->reply_content_type, sizeof conn->reply_content_type, "%s",
                 get_cgi("redirect") ? "text/html" : "text/plain");
    return result;
}

void onvif_cgi_out(const char *url, httpd_fd *conn)
{
    fprintf(stderr, "Debug: cgi_main.c:%d onvif_cgi_out: url = [%s]\n", __LINE__, masked_url(url).c_str());
    bool update = same_nocase(get_cgi("action"), "update");
    std::vector<int> changed;
    bool restart = false;
    if (update) {
        clear_set_buffers();  // a set request: no tag of an earlier one reaches the restart page
        restart = update_profiles(changed);
    }
    answer(conn, get_cgi("redirect"), restart);
    if (update)
        send_stream_command(StreamPipeCommand::teardown_rtsp);
    init_cgi(nullptr);
    if (!changed.empty())
        send_onvif_reconfig(changed);
}

int get_onvif_configuration_nousing(int kind)
{
    int profiles = onvif_profiles();
    for (int i = 1; i <= profiles; ++i)
        if (nvram_safe_get("%s", config_key(kind == kAudio ? kAudio : kVideo, i, "OwnerProfile").c_str()).empty())
            return i;
    return 0;
}

int find_onvif_configuration_index(int profile, int kind)
{
    int profiles = onvif_profiles();
    for (int i = 1; i <= profiles; ++i)
        if (owner_list_holds(nvram_safe_get("%s", config_key(kind == kAudio ? kAudio : kVideo, i, "OwnerProfile").c_str()),
                             profile))
            return i;
    return -1;
}

void g_S_UpdateONVIFParam(int n)
{
    struct Copy {
        const char *target;  // under Onvif.VideoEncoderConfig<n>. or Onvif.AudioEncoderConfig<n>.
        std::string source;
        int kind;
    };
    std::string format = profile_setting("Appearance", n, "Format");
    std::string rtp = "Network.RTP.R" + std::to_string(n) + ".";
    // The first media service version knows no h265: it is offered h264 instead.
    std::string first_version = same_nocase(format.c_str(), "h265") ? "h264" : format;
    const Copy copies[] = {
        {"Resolution", profile_key("Appearance", n, "Resolution"), kVideo},
        {"Quality", profile_key("Appearance", n, "Compression"), kVideo},
        {"RateControl.FrameRateLimit", profile_key("Stream", n, "FPS"), kVideo},
        {"RateControl.BitrateLimit", profile_key("RateControl", n, "TargetBitrate"), kVideo},
        {"H264.GovLength", profile_key("MPEG", n, "PCount"), kVideo},
        {"H264.Profile", profile_key("Appearance", n, "H264Profile"), kVideo},
        {"Multicast.Address", rtp + "VideoAddress", kVideo},
        {"Multicast.Port", rtp + "VideoPort", kVideo},
        {"Multicast.TTL", rtp + "VideoTTL", kVideo},
        {"Multicast.Address", rtp + "AudioAddress", kAudio},
        {"Multicast.Port", rtp + "AudioPort", kAudio},
        {"Multicast.TTL", rtp + "AudioTTL", kAudio},
    };
    auto copy = [](const std::string &target, const std::string &value) {
        if (!stored_is(target.c_str(), value.c_str()))
            nvram_set(target.c_str(), value.c_str());
    };
    copy(config_key(kVideo, n, "Encoding"), first_version);
    copy(onvif_key("VideoEncoder2Config", n, "Encoding"), format);
    for (const Copy &c : copies)
        copy(config_key(c.kind, n, c.target), nvram_safe_get("%s", c.source.c_str()));
}

void set_dvm_param(int dvm_on)
{
    std::string version = nvram_safe_get("Onvif.Version").substr(0, kKeptServiceText);
    std::string enabled = nvram_safe_get("Onvif.Enabled").substr(0, kKeptServiceText);
    std::string authentication = nvram_safe_get("Onvif.Authentication");
    std::string mode = nvram_safe_get("Onvif.DVMMode");
    std::vector<char> scratch(kDelgroupScratch);
    nvram_delgroup("Onvif", scratch.data(), kDelgroupScratch);
    nvram_set("Onvif.Version", version.c_str());
    nvram_set("Onvif.Enabled", enabled.c_str());
    if (!authentication.empty())
        nvram_set("Onvif.Authentication", authentication.c_str());
    if (!mode.empty())
        nvram_set("Onvif.DVMMode", mode.c_str());
    // "<normal count>|<DVM count>"
    std::string list = nvram_safe_get("Properties.Onvif.DVMOnvifProfileNumList");
    size_t bar = list.find('|');
    std::string count = dvm_on ? (bar == std::string::npos ? std::string() : list.substr(bar + 1)) : list.substr(0, bar);
    if (!count.empty())
        nvram_set("Properties.DynamicParam.MaxONVIFProfile", count.c_str());
}

int set_onvif(const char *key, const char *value)
{
    if (same_nocase(key, "Onvif.DVMMode")) {
        if (!stored_is("Properties.Onvif.SupportDVM", "yes"))
            return 0;
        set_dvm_param(same_nocase(value, "yes") ? 1 : 0);
        add_param_cgi_response("[CONFIG_CHANGE]");
        return add_param_cgi_response("[ONVIF_CHANGE]");
    }
    if (same_nocase(key, "Onvif.Enabled")) {
        add_param_cgi_response("[CONFIG_CHANGE]");
        return add_param_cgi_response("[ONVIF_CHANGE]");
    }
    if (same_nocase(key, "PTZ.SerDrivers.Ser0Driver"))
        return add_param_cgi_response("[ONVIF_PTZ_CHANGE]");
    return 0;
}

}  // extern "C"
