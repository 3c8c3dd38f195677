#include "events/event_checks.h"

#include "core/token_parsing.h"
#include "events/event_model.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/validators.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace camcgi;

namespace {
constexpr size_t kEscapeBufferSize = 512;
char g_escape_buffer[kEscapeBufferSize];
char g_empty[] = "";

const char *replacement(char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '"': return "&quot;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\'': return "&apos;";
    default: return nullptr;
    }
}

size_t escaped_size(char c)
{
    const char *r = replacement(c);
    return r ? std::strlen(r) : 1;
}

bool all_six(const Tokens &t)
{
    if (!t || t->count != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!t->tokens[i])
            return false;
    return true;
}

// p is used as ProfileNo by a medium n (1..max) of type (any type for null) or, when only_enabled,
// by an enabled one.
bool medium_uses(int p, int max, const char *type, bool only_enabled)
{
    for (int n = 1; n <= max; ++n) {
        if (type && strcasecmp(nvram_safe_get("Recorder.R%d.Type", n).c_str(), type) != 0)
            continue;
        if (only_enabled && nvram_safe_get("Recorder.R%d.Enable", n) != "yes")
            continue;
        if (std::atoi(nvram_safe_get("Recorder.R%d.ProfileNo", n).c_str()) == p)
            return true;
    }
    return false;
}

int find_media_profile(const char *type)
{
    int profiles = get_max_profile(), media = max_recorder();
    if (profiles < 1)
        return 0;
    if (media < 1)
        return 1;
    for (int p = 1; p <= profiles; ++p)
        if (!medium_uses(p, media, type, false))
            return p;
    for (int p = 1; p <= profiles; ++p)
        if (!medium_uses(p, media, nullptr, true))
            return p;
    return 0;
}
}  // namespace

namespace camcgi {
size_t xml_escape_kept(std::string_view text)
{
    size_t used = 0, i = 0;
    for (; i < text.size(); ++i) {
        size_t need = escaped_size(text[i]);
        if (used + need > kEscapeBufferSize - 1)
            break;
        used += need;
    }
    return i;
}
}  // namespace camcgi

extern "C" const char *g_F_s_ToXMLSpecChar(const char *text)
{
    std::memset(g_escape_buffer, 0, sizeof g_escape_buffer);
    if (!text || !*text)
        return g_empty;
    size_t kept = xml_escape_kept(text), used = 0;
    for (size_t i = 0; i < kept; ++i) {
        const char *r = replacement(text[i]);
        size_t n = r ? std::strlen(r) : 1;
        std::memcpy(g_escape_buffer + used, r ? r : text + i, n);
        used += n;
    }
    return g_escape_buffer;
}

extern "C" int g_F_n_IsValidStr(const char *text, const char *extra)
{
    if (!text)
        return 0;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
        unsigned char upper = *c & ~0x20u;
        if ((upper >= 'A' && upper <= 'Z' && *c < 0x80) || (*c >= '0' && *c <= '9'))
            continue;
        if (extra && *c < 0x80 && std::strchr(extra, *c))
            continue;
        return 0;
    }
    return 1;
}

extern "C" int g_F_n_IsValidStrLen(const char *text, int min, int max)
{
    if (!text)
        return 0;
    size_t n = std::strlen(text);
    return min >= 0 && n >= static_cast<size_t>(min) && max >= 0 && n <= static_cast<size_t>(max);
}

extern "C" int g_F_n_ParseScheduleItem(const char *text, int *sd, int *sh, int *sm, int *ed, int *eh, int *em)
{
    int *out[] = {sd, sh, sm, ed, eh, em};
    for (int *o : out)
        if (o)
            *o = -1;
    Tokens t(text ? token_parsing(text, ",") : nullptr);
    if (!all_six(t))
        return 0;
    for (int i = 0; i < 6; ++i)
        if (out[i])
            *out[i] = std::atoi(t->tokens[i]);
    return 1;
}

extern "C" int g_F_n_CheckScheduleItemStr(const char *text)
{
    if (!text || !std::strchr(text, ','))
        return 0;
    Tokens t(token_parsing(text, ","));
    if (!all_six(t))
        return 0;
    const int limits[] = {6, 23, 59, 6, 23, 59};
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const char *f = t->tokens[i];
        // Days, hours and minutes have at most two digits, so no number can wrap.
        if (!*f || std::strlen(f) > 2 || !g_F_n_IsNumStr(f))
            return 0;
        v[i] = std::atoi(f);
        if (v[i] > limits[i])
            return 0;
    }
    int start = v[1] * 60 + v[2], end = v[4] * 60 + v[5];
    if (v[0] == v[3])
        return start <= end;
    int diff = v[0] - v[3];
    if (diff != 1 && diff != -1 && diff != 6)
        return 0;
    return !(start > end && v[0] > v[3] && v[3] != 0);
}

extern "C" int g_F_n_FindContinuousRecordProfile(void)
{
    int profiles = get_max_profile(), recordings = max_continuous_recording();
    if (profiles < 1)
        return 0;
    if (recordings < 1)
        return 1;
    for (int p = 1; p <= profiles; ++p) {
        bool used = false;
        for (int n = 1; n <= recordings && !used; ++n)
            used = std::atoi(nvram_safe_get("ContinuousRecording.C%d.ProfileNo", n).c_str()) == p;
        if (!used)
            return p;
    }
    return 0;
}

extern "C" int g_F_n_FindRecordProfile(void)
{
    return find_media_profile("avi");
}

extern "C" int g_F_n_FindSnapshotProfile(void)
{
    return find_media_profile("snapshot");
}
