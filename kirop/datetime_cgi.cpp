#include "kirop/datetime_cgi.h"

#include "kirop/cgi_pattern.h"
#include "kirop/schedule_time.h"
#include "kirop/whole_numbers.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/system_time.h"
#include "platform/text_match.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" const TZMappingRow vm_tTZMappingTable[] = {
    {"GMT-14", 61952},
    {"GMT-13", 62208},
    {"GMT-12", 1},
    {"GMT-11", 2},
    {"GMT-10", 3},
    {"GMT-9", 4},
    {"GMT-8", 5},
    {"GMT-7", 8},
    {"GMT-6", 13},
    {"Cuba", 14},
    {"GMT-5", 15},
    {"Paraguay", 17},
    {"Chile", 19},
    {"GMT-4", 20},
    {"Newfoundland", 21},
    {"GMT-3", 23},
    {"GMT-2", 26},
    {"GMT-1", 27},
    {"GMT", 29},
    {"GMT+1", 35},
    {"GMT+2", 37},
    {"Egypt", 40},
    {"Israel", 44},
    {"Lebanon", 38},
    {"Syria", 42},
    {"GMT+3", 46},
    {"Iraq", 45},
    {"GMT+3,5", 50},
    {"GMT+4", 52},
    {"GMT+4,5", 54},
    {"GMT+5", 56},
    {"GMT+5,5", 57},
    {"GMT+5,75", 59},
    {"GMT+6", 61},
    {"GMT+6,5", 62},
    {"GMT+7", 64},
    {"GMT+8", 66},
    {"GMT+9", 71},
    {"GMT+9,5", 74},
    {"Adelaide", 73},
    {"GMT+10", 75},
    {"Sydney", 78},
    {"GMT+11", 80},
    {"GMT+11,5", 66},
    {"GMT+12", 82},
    {"Fiji", 81},
    {"Kamchatka", 81},
    {"Marshall", 81},
    {"GMT+12,75", 66},
    {"Tongatapu", 83},
    {"", 0},
};

extern "C" const BraskTZRow vg_tBraskTZ[] = {
    {"GMT-12", "(GMT-12:00) Baker Island"},
    {"Tongatapu", "(GMT+13:00) Nuku'alofa"},
    {"GMT-10", "(GMT-10:00) Hawaii"},
    {"GMT-9", "(GMT-09:00) Alaska"},
    {"GMT-8", "(GMT-08:00) Pacific Time (US & Canada)"},
    {"GMT-8", "(GMT-08:00) Tijuana, Baja California"},
    {"GMT-7", "(GMT-07:00) Arizona"},
    {"GMT-7", "(GMT-07:00) Chihuahua, Mazatlan"},
    {"GMT-7", "(GMT-07:00) Mountain Time (US & Canada)"},
    {"GMT-6", "(GMT-06:00) Central America"},
    {"GMT-6", "(GMT-06:00) Central Time (US & Canada)"},
    {"GMT-6", "(GMT-06:00) Guadalajara, Mexico City"},
    {"GMT-6", "(GMT-06:00) Saskatchewan"},
    {"GMT-5", "(GMT-05:00) Bogota, Lima, Quito"},
    {"GMT-5", "(GMT-05:00) Eastern Time (US & Canada)"},
    {"GMT-5", "(GMT-05:00) Indiana (East)"},
    {"GMT-4", "(GMT-04:00) Atlantic Time (Canada)"},
    {"GMT-4", "(GMT-04:00) La Paz, Manaus"},
    {"GMT-3", "(GMT-03:00) Santiago"},
    {"GMT-4", "(GMT-04:00) Georgetown"},
    {"Newfoundland", "(GMT-03:30) Newfoundland"},
    {"GMT-3", "(GMT-03:00) Brasilia"},
    {"GMT-3", "(GMT-03:00) Buenos Aires"},
    {"GMT-3", "(GMT-03:00) Greenland"},
    {"GMT-3", "(GMT-03:00) Montevideo"},
    {"GMT-2", "(GMT-02:00) Mid-Atlantic"},
    {"GMT-1", "(GMT-01:00) Azores"},
    {"GMT-1", "(GMT-01:00) Cape Verde Islands"},
    {"GMT", "(GMT) Casablanca, Reykjavik"},
    {"GMT", "(GMT) Dublin, Edinburgh, Lisbon, London"},
    {"GMT+1", "(GMT+01:00) Amsterdam, Berlin, Rome, Stockholm"},
    {"GMT+1", "(GMT+01:00) Belgrade, Budapest, Prague"},
    {"GMT+1", "(GMT+01:00) Brussels, Copenhagen, Madrid, Paris"},
    {"GMT+1", "(GMT+01:00) Sarajevo, Warsaw, Zagreb"},
    {"GMT+1", "(GMT+01:00) West Central Africa"},
    {"GMT+2", "(GMT+02:00) Amman"},
    {"GMT+2", "(GMT+02:00) Athens, Bucharest, Istanbul"},
    {"GMT+2", "(GMT+02:00) Beirut"},
    {"GMT+2", "(GMT+02:00) Cairo"},
    {"GMT+2", "(GMT+02:00) Harare, Pretoria"},
    {"GMT+3", "(GMT+03:00) Minsk"},
    {"GMT+2", "(GMT+02:00) Helsinki, Kyiv, Riga, Tallinn"},
    {"GMT+1", "(GMT+01:00) Windhoek"},
    {"GMT+2", "(GMT+02:00) Jerusalem"},
    {"GMT+3", "(GMT+03:00) Baghdad"},
    {"GMT+3", "(GMT+03:00) Kuwait, Riyadh"},
    {"GMT+4", "(GMT+04:00) Baku"},
    {"GMT+3", "(GMT+03:00) Moscow, St. Petersburg"},
    {"GMT+3", "(GMT+03:00) Nairobi"},
    {"GMT+3,5", "(GMT+03:30) Tehran"},
    {"GMT+4", "(GMT+04:00) Abu Dhabi, Muscat"},
    {"GMT+4", "(GMT+04:00) Tbilisi"},
    {"GMT+4", "(GMT+04:00) Yerevan"},
    {"GMT+4,5", "(GMT+04:30) Kabul"},
    {"GMT+5", "(GMT+05:00) Ekaterinburg"},
    {"GMT+5", "(GMT+05:00) Islamabad, Karachi, Tashkent"},
    {"GMT+5,5", "(GMT+05:30) Chennai, Kolkata, Mumbai, New Delhi"},
    {"GMT+5,5", "(GMT+05:30) Sri Jayawardenepura"},
    {"GMT+5,75", "(GMT+05:45) Kathmandu"},
    {"GMT+6", "(GMT+06:00) Almaty, Novosibirsk"},
    {"GMT+6", "(GMT+06:00) Astana, Dhaka"},
    {"GMT+6,5", "(GMT+06:30) Yangon"},
    {"GMT+7", "(GMT+07:00) Bangkok, Hanoi, Jakarta"},
    {"GMT+7", "(GMT+07:00) Krasnoyarsk"},
    {"GMT+8", "(GMT+08:00) Beijing, Chongqing, Hong Kong"},
    {"GMT+8", "(GMT+08:00) Irkutsk, Ulaanbaatar"},
    {"GMT+8", "(GMT+08:00) Kuala Lumpur, Singapore"},
    {"GMT+8", "(GMT+08:00) Perth"},
    {"GMT+8", "(GMT+08:00) Taipei"},
    {"GMT+9", "(GMT+09:00) Osaka, Sapporo, Tokyo"},
    {"GMT+9", "(GMT+09:00) Seoul"},
    {"GMT+9", "(GMT+09:00) Yakutsk"},
    {"GMT+9,5", "(GMT+09:30) Adelaide"},
    {"GMT+9,5", "(GMT+09:30) Darwin"},
    {"GMT+10", "(GMT+10:00) Brisbane"},
    {"GMT+10", "(GMT+10:00) Canberra, Melbourne, Sydney"},
    {"GMT+10", "(GMT+10:00) Guam, Port Moresby"},
    {"GMT+10", "(GMT+10:00) Hobart"},
    {"GMT+10", "(GMT+10:00) Vladivostok"},
    {"GMT+10", "(GMT+10:00) Magadan"},
    {"GMT+12", "(GMT+12:00) Auckland, Wellington"},
    {"GMT+12", "(GMT+12:00) Fiji, Marshall Islands"},
    {"Tongatapu", "(GMT+13:00) Tonga"},
    {"GMT-4,5", "(GMT-04:30) Caracas"},
    {"GMT+11", "(GMT+11:00) Solomon Islands, New Caledonia"},
    {"GMT", "(GMT) Monrovia"},
    {"GMT+8", "(GMT+08:00) Manila"},
    {"GMT-4", "(GMT-04:00) Asuncion"},
    {"GMT-4", "(GMT-04:00) Cuiaba"},
    {"GMT-3", "(GMT-03:00) Cayenne"},
    {"GMT-3", "(GMT-03:00) Salvador"},
    {"GMT+2", "(GMT+02:00) Damascus"},
    {"GMT+2", "(GMT+02:00) Tripoli"},
    {"GMT+4", "(GMT+04:00) Port Louis"},
    {nullptr, nullptr},
};

namespace camcgi {

const char *zone_of_code(long code)
{
    for (const TZMappingRow *r = vm_tTZMappingTable; r->code; ++r)
        if (r->code == code)
            return r->name;
    return "GMT";
}

uint16_t code_of_zone(const char *name)
{
    for (const TZMappingRow *r = vm_tTZMappingTable; r->code; ++r)
        if (name && std::strcmp(r->name, name) == 0)
            return r->code;
    return 0;
}

int brask_zone_count()
{
    int n = 0;
    while (vg_tBraskTZ[n].name)
        ++n;
    return n;
}

namespace {
constexpr int64_t kClockSettleMs = 1000;
constexpr const char *kOffsetForm = "^([\\+\\-]{0,1})([0-9]{1,2}):([0-9]{1,2})$";
constexpr const char *kRuleForm = "^([0-9]{1,2}).([0-9]).([0-9])/([0-9]{2}):([0-9]{2}):([0-9]{2})$";
constexpr const char *kDateForm = "^([0-9]{4})-([0-9]{2})-([0-9]{2})$";
constexpr const char *kTimeForm = "^([0-9]{2}):([0-9]{2}):([0-9]{2})$";

// Every key this CGI may store: a change of any of them sets the clock.
constexpr const char *kTimeKeys[] = {
    "Time.SyncSource", "Time.NTP.Server", "Time.TimeZone", "Time.TimeZoneIndex", "Time.ServerDate",
    "Time.ServerTime", "Time.DST.Enabled", "Time.DST.Offset", "Time.DST.StartMonth", "Time.DST.StartDay",
    "Time.DST.StartWeek", "Time.DST.StartWeekOfDay", "Time.DST.StartTime", "Time.DST.StopMonth",
    "Time.DST.StopDay", "Time.DST.StopWeek", "Time.DST.StopWeekOfDay", "Time.DST.StopTime",
};

// The numbers of the groups of a matched form; empty when text does not match.
std::vector<int> groups_of(const char *text, const char *form, int groups)
{
    std::vector<regmatch_t> m(static_cast<size_t>(groups) + 1);
    if (!text || regmatch(text, form, m.data(), groups + 1) != 1)
        return {};
    std::vector<int> out;
    for (int g = 1; g <= groups; ++g)
        out.push_back(std::atoi(std::string(text + m[g].rm_so, text + m[g].rm_eo).c_str()));
    return out;
}

bool is_calendar_date(const std::vector<int> &d)
{
    static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.size() != 3 || d[1] < 1 || d[1] > 12 || d[2] < 1 || d[2] > lengths[d[1] - 1])
        return false;
    bool leap = (d[0] % 4 == 0 && d[0] % 100 != 0) || d[0] % 400 == 0;
    return d[1] != 2 || d[2] <= 28 || leap;
}

bool is_time_of_day(const std::vector<int> &t)
{
    return t.size() == 3 && t[0] <= 23 && t[1] <= 59 && t[2] <= 59;
}

bool manual(const char *method)
{
    return method && (std::strcmp(method, "0") == 0 || std::strcmp(method, "2") == 0);
}

// A daylight-saving rule "M.W.D/hh:mm:ss" queued under Time.DST.<which>*; out of range, ignored.
void queue_dst_rule(const char *which, const char *field, int year)
{
    std::vector<int> r = groups_of(field, kRuleForm, 6);
    if (r.size() != 6 || r[0] < 1 || r[0] > 12 || r[1] < 1 || r[1] > 5 || r[2] > 6 || !is_time_of_day({r[3], r[4], r[5]}))
        return;
    std::string k = std::string("Time.DST.") + which;
    g_S_AddIntParam((k + "Month").c_str(), r[0] - 1);
    g_S_AddIntParam((k + "Day").c_str(), g_F_n_GetDayFromWeek(year, r[0], r[1], r[2]));
    g_S_AddIntParam((k + "Week").c_str(), r[1]);
    g_S_AddIntParam((k + "WeekOfDay").c_str(), r[2]);
    char time[32];
    snprintf(time, sizeof time, "%d:%d:%d", r[3], r[4], r[5]);
    g_S_AddStrParam((k + "Time").c_str(), time);
}

std::vector<std::string> stored_time_keys()
{
    std::vector<std::string> v;
    for (const char *k : kTimeKeys)
        v.push_back(nvram_safe_get("%s", k));
    return v;
}

bool mapping_rule()
{
    return stored_is("Time.TimeZoneRule", "mapping");
}

long max_zone_index()
{
    long max = whole_number(nvram_safe_get("Time.MaxTimeZoneIndex").c_str()).value_or(0);
    return max < brask_zone_count() ? max : brask_zone_count();  // never past the table
}

int stored_int(const std::string &key)
{
    return std::atoi(nvram_safe_get("%s", key.c_str()).c_str());
}

// "%d.%d.%d/%02d:%02d:%02d" of the stored rule of which ("Start" or "Stop").
std::string rule_line(const char *which, int week, int weekday)
{
    std::string k = std::string("Time.DST.") + which;
    int hms[3] = {0, 0, 0};
    std::string time = nvram_safe_get("%s", (k + "Time").c_str());
    size_t at = 0;
    for (int i = 0; i < 3 && at <= time.size(); ++i) {
        size_t colon = time.find(':', at);
        hms[i] = std::atoi(time.substr(at, colon == std::string::npos ? std::string::npos : colon - at).c_str());
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    char line[64];
    snprintf(line, sizeof line, "%d.%d.%d/%02d:%02d:%02d", stored_int(k + "Month") + 1, week, weekday, hms[0], hms[1],
             hms[2]);
    return line;
}

std::string offset_line()
{
    std::string offset = nvram_safe_get("Time.DST.Offset");
    bool negative = offset.find('-') != std::string::npos;
    if (negative)
        offset.erase(offset.find('-'), 1);
    size_t colon = offset.find(':');
    int hours = std::atoi(offset.substr(0, colon).c_str());
    int minutes = colon == std::string::npos ? 0 : std::atoi(offset.c_str() + colon + 1);
    char line[32];
    snprintf(line, sizeof line, "%s%02d:%02d", negative ? "-" : "", hours, minutes);
    return line;
}

std::string two_digit_triple(const char *format, int a, int b, int c)
{
    char line[32];
    snprintf(line, sizeof line, format, a, b, c);
    return line;
}

}  // namespace
}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_DateTimeCGIIn(const char *method, const char *url, httpd_fd *conn,
                                   const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "datetime.cgi");
}

extern "C" void g_S_DateTimeCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("datetime.cgi"))
        return;
    const char *method = get_cgi("method");
    const char *date = get_cgi("date");
    const char *time = get_cgi("time");
    kirop_begin_set();
    if (manual(method))
        g_S_AddStrParam("Time.SyncSource", "None");
    else if (method && std::strcmp(method, "1") == 0)
        g_S_AddStrParam("Time.SyncSource", "NTP");
    if (const char *server = get_cgi("timeserver"))
        g_S_AddStrParam("Time.NTP.Server", server);  // its schema row takes a host name or address
    if (const char *zone = get_cgi("timezone")) {
        if (mapping_rule()) {
            if (std::optional<long> n = whole_number_in(zone, 1, max_zone_index())) {
                g_S_AddIntParam("Time.TimeZoneIndex", static_cast<int>(*n));
                g_S_AddStrParam("Time.TimeZone", vg_tBraskTZ[*n - 1].name);
            }
        } else {
            g_S_AddStrParam("Time.TimeZone", zone_of_code(whole_number(zone).value_or(0)));
        }
    }
    std::vector<int> date_parts = groups_of(date, kDateForm, 3);
    if (manual(method) && is_calendar_date(date_parts) && is_time_of_day(groups_of(time, kTimeForm, 3))) {
        g_S_AddStrParam("Time.ServerDate", date);
        g_S_AddStrParam("Time.ServerTime", time);
    }
    if (const char *enable = get_cgi("dstenable"))
        g_S_AddStrParam("Time.DST.Enabled", enable);
    const char *offset = get_cgi("offset");
    if (!groups_of(offset, kOffsetForm, 3).empty())
        g_S_AddStrParam("Time.DST.Offset", (std::string(offset) + ":00").c_str());
    int year = 0, unused = 0;
    get_system_datetime(&year, &unused, &unused, &unused, &unused, &unused);
    if (manual(method) && date_parts.size() == 3)
        year = date_parts[0];
    queue_dst_rule("Start", get_cgi("starttime"), year);
    queue_dst_rule("Stop", get_cgi("stoptime"), year);

    std::vector<std::string> before = stored_time_keys();
    g_S_UpdateParam();
    page_reload();
    if (stored_time_keys() != before) {
        // The clock is set before the reply shows it.
        add_param_cgi_response("[TIME_RESTART]");
        parameter_change_handler(nullptr);
        sleep_ms(kClockSettleMs);
    }

    KiropReply r;
    r.line("method", stored_is("Time.SyncSource", "NTP") ? "1" : "0");
    r.line("timeserver", nvram_safe_get("Time.NTP.Server"));
    if (mapping_rule())
        r.line("timezone", nvram_safe_get("Time.TimeZoneIndex"));
    else if (uint16_t code = code_of_zone(nvram_safe_get("Time.TimeZone").c_str()))
        r.line("timezone", std::to_string(code));
    int y, mo, d, h, mi, s;
    g_S_GetSysUTCDateTime(&y, &mo, &d, &h, &mi, &s);
    r.line("utcdate", two_digit_triple("%04d-%02d-%02d", y, mo, d));
    r.line("utctime", two_digit_triple("%02d:%02d:%02d", h, mi, s));
    get_system_datetime(&y, &mo, &d, &h, &mi, &s);
    r.line("date", two_digit_triple("%04d-%02d-%02d", y, mo, d));
    r.line("time", two_digit_triple("%02d:%02d:%02d", h, mi, s));
    r.line("dstenable", nvram_safe_get("Time.DST.Enabled"));
    r.line("dstauto", "no");
    r.line("offset", offset_line());
    bool weeks_stored = true;
    for (const char *k : {"Time.DST.StartWeek", "Time.DST.StartWeekOfDay", "Time.DST.StopWeek", "Time.DST.StopWeekOfDay"})
        weeks_stored = weeks_stored && !nvram_safe_get("%s", k).empty();
    int start_week = 0, start_weekday = 0, stop_week = 0, stop_weekday = 0;
    if (weeks_stored) {
        start_week = stored_int("Time.DST.StartWeek");
        start_weekday = stored_int("Time.DST.StartWeekOfDay");
        stop_week = stored_int("Time.DST.StopWeek");
        stop_weekday = stored_int("Time.DST.StopWeekOfDay");
    } else {
        g_S_GetDSTStartStop(y, nullptr, nullptr, &start_week, &start_weekday, &stop_week, &stop_weekday);
    }
    r.line("starttime", rule_line("Start", start_week, start_weekday));
    r.line("stoptime", rule_line("Stop", stop_week, stop_weekday));
    r.send(conn);
    init_cgi(nullptr);  // the change handlers ran before the reply
}
