#include "sim/camera_tools.h"

#include "platform/certificates.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "platform/private_files.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {
constexpr int kToolDelayMs = 1000;
constexpr char kCertFolder[] = "/etc/certs";

// The words of a line the simulated runner recorded from an argument list: each one quoted.
std::vector<std::string> quoted_words(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, in_word = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '\'')
                quoted = false;
            else
                word += c;
        } else if (c == '\'') {
            quoted = in_word = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            in_word = true;
        } else if (c == ' ') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

// tar -czf ARCHIVE ... -- NAMES: the archive lists the names.
void play_tar(const std::string &line)
{
    std::vector<std::string> words = quoted_words(line);
    std::string archive, names;
    bool after_dashes = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (after_dashes)
            names += words[i] + "\n";
        else if (words[i] == "-czf" && i + 1 < words.size())
            archive = words[++i];
        else if (words[i] == "--")
            after_dashes = true;
    }
    if (!archive.empty())
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << names;
}

CertificateSubject stored_subject()
{
    CertificateSubject s;
    s.country = nvram_safe_get("HTTPS.CertificateCountry");
    s.state = nvram_safe_get("HTTPS.CertificateState");
    s.locality = nvram_safe_get("HTTPS.CertificateLocality");
    s.organisation = nvram_safe_get("HTTPS.CertificateOrg");
    s.unit = nvram_safe_get("HTTPS.CertificateUnit");
    s.common_name = nvram_safe_get("HTTPS.CertificateCommon");
    if (s.common_name.empty())
        s.common_name = nvram_safe_get("Brand.ProdShortName");
    int days = std::atoi(nvram_safe_get("HTTPS.CertificateValidity").c_str());
    s.validity_days = days >= 1 && days <= 65535 ? days : 365;
    return s;
}
}  // namespace

SimCameraTools::~SimCameraTools()
{
    stop();
}

void SimCameraTools::start()
{
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    auto queue = [this](bool request) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(request);
        wake_.notify_one();
    };
    sim_play_command("sslcertificate_control ssc", [queue](const std::string &) { queue(false); });
    sim_play_command("sslcertificate_control csr", [queue](const std::string &) { queue(true); });
    sim_play_command("network openvpn_stop", [](const std::string &) { nvram_set_no_modify_flag("OpenVPN.Status", ""); });
    sim_play_command("'tar' ", play_tar);
}

void SimCameraTools::stop()
{
    if (!thread_.joinable())
        return;
    sim_clear_players();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
    }
    thread_.join();
}

void SimCameraTools::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        bool request = jobs_.front();
        jobs_.pop_front();
        lock.unlock();
        sleep_ms(kToolDelayMs);
        make_certificate(request);
        lock.lock();
    }
}

void SimCameraTools::make_certificate(bool request)
{
    CertificateSubject subject = stored_subject();
    std::optional<KeyAndPem> made = request ? make_certificate_request(subject) : make_self_signed_certificate(subject);
    std::string folder = kCertFolder;
    bool ok = made && make_private_dir(folder) && write_private_file(folder + "/server.key", made->key_pem) &&
              write_private_file(folder + (request ? "/server.csr" : "/server-cert.pem"), made->pem);
    nvram_set_no_modify_flag("Openssl.CreateStatus", "Stop");
    if (ok)
        nvram_set("HTTPS.CertificateStatus", request ? "reqstatus" : "crtstatus");
}
