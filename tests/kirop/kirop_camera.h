// A BK3110 under camcgi-host --simulate with an administrator (admin:adminpw) and a viewer
// (viewer:viewerpw) logged in through the Kirop client; the stored settings read back through
// config/configd.cgi and the simulated camera's logs read from the start or from a mark.
#pragma once
#include "tests/support/host_process.h"
#include "tests/support/kirop_client.h"
#include "tests/support/text_lines.h"
#include "tests/support/wait.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KiropCamera {
public:
    explicit KiropCamera(std::vector<std::string> extra = {})
        : host_(args(std::move(extra))), admin_(host_.port()), viewer_(host_.port())
    {
        if (host_.started())
            logged_in_ = admin_.login("admin", "adminpw") && viewer_.login("viewer", "viewerpw");
        if (!logged_in_ && admin_.last_login())
            login_error_ = admin_.last_login()->body;
        if (!logged_in_ && viewer_.last_login())
            login_error_ += " / " + viewer_.last_login()->body;
    }
    bool ready() const { return host_.started() && logged_in_; }
    std::string error() const { return host_.started() ? "login refused: " + login_error_ : host_.error(); }
    const HostProcess &host() const { return host_; }
    HostProcess &host() { return host_; }
    KiropClient &admin() { return admin_; }
    KiropClient &viewer() { return viewer_; }

    // The body of a signed administrator GET, "<status N>" for another status than 200.
    std::string body(const std::string &path_and_query)
    {
        std::optional<HttpResponse> r = admin_.get(path_and_query);
        if (!r)
            return "<no reply>";
        return r->status == 200 ? r->body : "<status " + std::to_string(r->status) + ">";
    }
    // A setting as configd.cgi lists it, "(none)" when it lists no such key.
    std::string stored(const std::string &key)
    {
        std::string group = key.substr(0, key.rfind('.'));
        return listed_value(body("/config/configd.cgi?action=list&group=" + group), key);
    }
    // Lines of <root>/.sim/<log> ("messages.log", "commands.log") from line `from` on.
    std::vector<std::string> log(const char *name, size_t from = 0) const
    {
        std::vector<std::string> all = lines_of(file_text(host_.root().path(std::string("/.sim/") + name)));
        return from >= all.size() ? std::vector<std::string>{} : std::vector<std::string>(all.begin() + from, all.end());
    }
    size_t mark(const char *name) const { return log(name).size(); }
    // Waits until line has been logged count times since from.
    bool logged(const char *name, const std::string &line, size_t from = 0, size_t count = 1) const
    {
        return wait_until([&] { return this->count(name, line, from) >= count; });
    }
    size_t count(const char *name, const std::string &line, size_t from = 0) const
    {
        std::vector<std::string> l = log(name, from);
        return static_cast<size_t>(std::count(l.begin(), l.end(), line));
    }

private:
    static std::vector<std::string> args(std::vector<std::string> extra)
    {
        std::vector<std::string> a = {"--product", "BK3110", "--set", "user.username=admin,viewer",
                                      "--set", "user.password=adminpw,viewerpw", "--set",
                                      "user.group=administrator,viewer", "--set", "user.ptzcontrol=ptz,"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }

    HostProcess host_;
    KiropClient admin_;
    KiropClient viewer_;
    bool logged_in_ = false;
    std::string login_error_;
};
