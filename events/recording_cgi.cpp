#include "events/recording_cgi.h"

#include "core/token_parsing.h"
#include "events/event_checks.h"
#include "events/event_model.h"
#include "events/event_params.h"
#include "events/json_reply.h"
#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "platform/text_match.h"
#include "settings/param_queue.h"
#include "storage/media_paths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "recording.cgi";
constexpr int kWholeDay = 86400;
constexpr const char *kPriorities[] = {"normal", "high", "highest"};

constexpr char kMsgOnlyTwo[] = "Only 2 recording can set.";
constexpr char kMsgNotExisted[] = "The record has not existed.";
constexpr char kMsgNameEmpty[] = "Record Name should be filled.";
constexpr char kMsgNameUsed[] = "Record Name has been used before.";

struct Fields {
    const char *enable, *name, *priority, *profile, *week, *start, *end, *destination, *file_mode, *file_size,
        *file_time, *prefix;
};

Fields read_fields()
{
    return {get_cgi("enable"),      get_cgi("name"),      get_cgi("priority"),  get_cgi("profile_id"),
            get_cgi("week"),        get_cgi("start_time"), get_cgi("end_time"),  get_cgi("destination"),
            get_cgi("file_mode"),   get_cgi("file_size"), get_cgi("file_time"), get_cgi("prefix")};
}

std::string key_of(int n, const char *field)
{
    return "ContinuousRecording.C" + std::to_string(n) + "." + field;
}

std::string stored(int n, const char *field)
{
    return nvram_safe_get("ContinuousRecording.C%d.%s", n, field);
}

bool is_one_of(const char *v, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (v && std::strcmp(v, w) == 0)
            return true;
    return false;
}

// A query number as atoi reads it, held to the int range.
long query_number(const char *v)
{
    return v ? json_stored_number(v) : 0;
}

// A stored time as the recorder reads it: the first two characters as hours, the fourth and
// fifth as minutes.
int stored_day_time(const std::string &text)
{
    char hours[3] = {}, minutes[3] = {};
    g_S_substr(hours, sizeof hours, text.c_str(), 0, 2);
    g_S_substr(minutes, sizeof minutes, text.c_str(), 3, 5);
    return std::atoi(hours) * 3600 + std::atoi(minutes) * 60;
}

// The fourth to sixth fields of the camera's MAC address, joined; empty when it does not split.
std::string mac_suffix()
{
    std::string mac = nvram_safe_get("Network.Interface.I0.Active.MACAddress");
    Tokens t(token_parsing(mac.c_str(), ":"));
    if (!t || t->count < 6 || !t->tokens[3] || !t->tokens[4] || !t->tokens[5])
        return "";
    return std::string(t->tokens[3]) + t->tokens[4] + t->tokens[5];
}

// The share's folder as stored; a trailing "/" is allowed, no other segment may be empty, "."
// or "..", so the directory stays below the mount directory.
bool folder_stays_below(const std::string &folder)
{
    if (folder.empty())
        return true;
    if (has_control_byte(folder))
        return false;
    std::string_view rest(folder);
    if (rest.back() == '/')
        rest.remove_suffix(1);
    return plain_subfolder(rest);
}

// The record directory of destination "1" or "2"; nullopt when it would not lie within a
// configured mount directory.
std::optional<std::string> record_directory(const char *destination)
{
    bool share = std::strcmp(destination, "2") == 0;
    std::string mount = nvram_safe_get(share ? "Storage.S1.MountDir" : "Storage.S0.MountDir");
    std::string folder = share ? nvram_safe_get("Storage.S1.Folder") : "";
    if (mount.empty() || !is_system_path(mount) || !folder_stays_below(folder))
        return std::nullopt;
    std::string dir = mount + "/" + folder;
    if (!folder.empty() && folder.back() != '/')
        dir += "/";
    dir += nvram_safe_get("Brand.ProdNbr") + "-" + mac_suffix() + "/";
    if (!path_within(dir, mount))
        return std::nullopt;
    return dir;
}

class Change {
public:
    // Nullopt when queued, else the refusal's message.
    using Check = std::optional<std::string>;

    Change(int slot, bool adding) : slot_(slot), adding_(adding) {}

    Check run(const Fields &f)
    {
        const std::pair<const char *, Check (Change::*)(const Fields &)> steps[] = {
            {f.enable, &Change::enable},   {f.name, &Change::name},       {f.priority, &Change::priority},
            {f.profile, &Change::profile}, {f.week, &Change::week},       {f.start, &Change::start},
            {f.end, &Change::end},         {f.destination, &Change::destination},
            {f.file_mode, &Change::file_mode}, {f.prefix, &Change::prefix},
        };
        for (const auto &[sent, step] : steps) {
            if (!sent && !adding_ && !(step == &Change::end && f.start))
                continue;
            if (Check refused = (this->*step)(f))
                return refused;
        }
        if (adding_ && !queue("Schedule", "yes"))
            return kMsgErrorWeek;
        return std::nullopt;
    }

private:
    bool queue(const char *field, const std::string &value)
    {
        return g_S_AddStrParam(key_of(slot_, field).c_str(), value.c_str()) != nullptr;
    }
    static Check refused_if(bool refused, const std::string &message)
    {
        return refused ? Check(message) : std::nullopt;
    }

    Check enable(const Fields &f)
    {
        if (!f.enable)
            return kMsgEnableMissing;
        if (!is_one_of(f.enable, {"0", "1"}))
            return kMsgErrorEnable;
        return refused_if(!queue("Enabled", is_on(f.enable) ? "yes" : "no"), kMsgErrorEnable);
    }

    Check name(const Fields &f)
    {
        if (!f.name || !*f.name)
            return kMsgNameEmpty;
        if (!json_charset_ok(f.name, kJsonNameSet))
            return kMsgNameCharset;
        for (int n = 1; n <= std::max(2, max_continuous_recording()); ++n)
            if (n != slot_ && strcasecmp(stored(n, "Name").c_str(), f.name) == 0)
                return kMsgNameUsed;
        // A name the queue cannot hold is refused rather than dropped.
        int most = static_cast<int>(kParamQueueValueSize - 1);
        return refused_if(!queue("Name", f.name), length_message("Name", 1, most));
    }

    Check priority(const Fields &f)
    {
        if (!f.priority)
            return kMsgPriorityMissing;
        if (!is_one_of(f.priority, {"0", "1", "2"}))
            return kMsgErrorPriority;
        return refused_if(!queue("Priority", kPriorities[f.priority[0] - '0']), kMsgErrorPriority);
    }

    Check profile(const Fields &f)
    {
        if (!f.profile)
            return "profile_id missing.";
        long p = query_number(f.profile);
        if (p < 1 || p > query_number(nvram_safe_get("StreamProfile.MaxGroups").c_str()))
            return "Error profile_id.";
        return refused_if(!queue("ProfileNo", f.profile), "Error profile_id.");
    }

    Check week(const Fields &f)
    {
        if (!f.week)
            return kMsgWeekMissing;
        return refused_if(!sent_week(f.week) || !queue("Weekdays", f.week), kMsgErrorWeek);
    }

    Check start(const Fields &f)
    {
        if (!f.start)
            return kMsgStartMissing;
        std::optional<int> s = sent_day_time(f.start);
        if (!s || !queue("Starttime", f.start))
            return "Error start_time.";
        start_ = *s;
        return std::nullopt;
    }

    // Against the start of the same request, else the stored one; an end alone is checked against
    // the stored start, a start alone against the stored end.
    Check end(const Fields &f)
    {
        if (!f.end && adding_)
            return kMsgEndMissing;
        std::string text = f.end ? f.end : stored(slot_, "Stoptime");
        int from = start_ ? *start_ : stored_day_time(stored(slot_, "Starttime"));
        // An end before the start is told before its form, read as the recorder reads a time.
        if (stored_day_time(text) < from)
            return kMsgEndBeforeStart;
        std::optional<int> e = f.end ? sent_day_time(f.end) : stored_day_time(text);
        if (!e)
            return "Error end_time.";
        if (!queue("AllTime", *e - from == kWholeDay ? "yes" : "no") || (f.end && !queue("Stoptime", f.end)))
            return "Error end_time.";
        return std::nullopt;
    }

    Check destination(const Fields &f)
    {
        if (!f.destination)
            return "Destination missing.";
        if (!is_one_of(f.destination, {"0", "1", "2"}))
            return "Error destination.";
        std::string dir;
        if (std::strcmp(f.destination, "0") != 0) {
            std::optional<std::string> d = record_directory(f.destination);
            if (!d)
                return "Error destination.";
            dir = *d;
        }
        return refused_if(!queue("RecordPath", dir) || !queue("RecordSourcePath", dir), "Error destination.");
    }

    Check file_mode(const Fields &f)
    {
        if (!f.file_mode)
            return "file_mode missing.";
        if (std::strcmp(f.file_mode, "0") == 0) {
            if (!f.file_size)
                return "file_size missing.";
            long size = query_number(f.file_size);
            if (size < 10 || size > 50)
                return "file_size must between 10~50.";
            return refused_if(!queue("MaxFileSize", std::to_string(size * 1024)) || !queue("Duration", "86400"),
                              "file_size must between 10~50.");
        }
        if (std::strcmp(f.file_mode, "1") == 0) {
            if (!f.file_time)
                return "File_time missing.";
            long time = query_number(f.file_time);
            if (time < 10 || time > 60)
                return "file_time must between 10~60.";
            return refused_if(!queue("MaxFileSize", "-1") || !queue("Duration", f.file_time),
                              "file_time must between 10~60.");
        }
        return "Error file_mode.";
    }

    Check prefix(const Fields &f)
    {
        if (!f.prefix)
            return "Prefix missing.";
        if (!json_charset_ok(f.prefix, kJsonAddressSet))
            return charset_message("prefix", kJsonAddressSet);
        std::string length = length_message("prefix", 0, 30);
        return refused_if(!g_F_n_IsValidStrLen(f.prefix, 0, 30) || !queue("FileNamePrefix", f.prefix), length);
    }

    int slot_;
    bool adding_;
    std::optional<int> start_;
};

bool exists(int n)
{
    return n >= 1 && !stored(n, "Name").empty();
}

// The queue applied; a value the schema refuses puts everything back and refuses the request
// with the store's own line.
std::optional<std::string> apply()
{
    PendingWritesBefore before = pending_writes_before();
    size_t errors_before = store_errors_mark();
    kirop_apply_set();
    std::optional<std::string> refusal = store_refusal_since(errors_before);
    if (!refusal)
        return std::nullopt;
    before.restore();
    g_S_InitParamQueue();
    return refusal;
}

std::string changed(const Change::Check &refused)
{
    if (refused) {
        g_S_InitParamQueue();
        return json_failure(*refused);
    }
    std::optional<std::string> store_refused = apply();
    return store_refused ? json_failure(*store_refused) : json_success();
}

std::string add(const Fields &f)
{
    int slot = stored(1, "Name").empty() ? 1 : stored(2, "Name").empty() ? 2 : 0;
    if (slot == 0)
        return json_failure(kMsgOnlyTwo);
    kirop_begin_set();
    return changed(Change(slot, true).run(f));
}

std::string modify(const Fields &f, int n)
{
    if (!exists(n))
        return json_failure(kMsgNotExisted);
    kirop_begin_set();
    return changed(Change(n, false).run(f));
}

std::string erase(int n)
{
    if (!exists(n))
        return json_failure(kMsgNotExisted);
    kirop_begin_set();
    g_S_AddStrParam(key_of(n, "Enabled").c_str(), "no");
    g_S_AddStrParam(key_of(n, "Name").c_str(), "");
    return changed(std::nullopt);
}

int destination_of(const std::string &path)
{
    if (path_within(path, nvram_safe_get("Storage.S0.MountDir")))
        return 1;
    return path_within(path, nvram_safe_get("Storage.S1.MountDir")) ? 2 : 0;
}

std::string entry(int n)
{
    auto number = [&](const char *field) { return std::to_string(json_stored_number(stored(n, field))); };
    auto text = [&](const char *field) { return json_string(stored(n, field)); };
    std::string priority = stored(n, "Priority");
    int level = 0;
    for (int i = 0; i < 3; ++i)
        if (priority == kPriorities[i])
            level = i;
    return "{\r\n"
           "\"recording_id\":" + std::to_string(n) + ",\r\n"
           "\"enable\":" + (stored(n, "Enabled") == "yes" ? "1" : "0") + ",\r\n"
           "\"name\":" + text("Name") + ",\r\n"
           "\"priority\":" + std::to_string(level) + ",\r\n"
           "\"profile_id\":" + number("ProfileNo") + ",\r\n"
           "\"schedule\":{\r\n"
           "\"week\":" + text("Weekdays") + ",\r\n"
           "\"start_time\":" + text("Starttime") + ",\r\n"
           "\"end_time\":" + text("Stoptime") + "\r\n"
           "},\"destination\":" + std::to_string(destination_of(stored(n, "RecordPath"))) + ",\r\n"
           "\"file_mode\":" + (stored(n, "MaxFileSize") == "-1" ? "1" : "0") + ",\r\n"
           "\"file_size\":" + number("MaxFileSize") + ",\r\n"
           "\"file_time\":" + number("Duration") + ",\r\n"
           "\"prefix\":" + text("FileNamePrefix") + "\r\n"
           "}";
}

std::string list()
{
    std::vector<std::string> entries;
    for (int n = 1; n <= max_continuous_recording(); ++n)
        if (!stored(n, "Name").empty())
            entries.push_back(entry(n));
    return json_list(entries);
}

std::string perform(const char *act)
{
    if (!act)
        return json_failure(kMsgErrorAct);
    int n = static_cast<int>(query_number(get_cgi("recording_id")));
    if (strcasecmp(act, "list") == 0)
        return list();
    if (strcasecmp(act, "add") == 0)
        return add(read_fields());
    if (strcasecmp(act, "modify") == 0)
        return get_cgi("recording_id") ? modify(read_fields(), n) : json_failure(kMsgNotExisted);
    if (strcasecmp(act, "delete") == 0)
        return get_cgi("recording_id") ? erase(n) : json_failure(kMsgNotExisted);
    return json_failure(kMsgErrorAct);
}
}  // namespace

namespace camcgi {

std::optional<int> sent_day_time(const char *text)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!text || std::strlen(text) != 5 || !digit(text[0]) || !digit(text[1]) || text[2] != ':' || !digit(text[3]) ||
        !digit(text[4]))
        return std::nullopt;
    int hours = (text[0] - '0') * 10 + (text[1] - '0'), minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 24 || minutes > 59 || (hours == 24 && minutes != 0))
        return std::nullopt;
    return hours * 3600 + minutes * 60;
}

bool sent_week(const char *text)
{
    if (!text || std::strlen(text) != 7)
        return false;
    return std::strspn(text, "01") == 7;
}

}  // namespace camcgi

extern "C" int g_F_n_RecordingCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                    int content_length)
{
    return kirop_parse(method, url, conn, content_length, kCgiName);
}

extern "C" void g_S_RecordingCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start(kCgiName))
        return;
    json_send(conn, perform(get_cgi("act")));
    kirop_end();
}
