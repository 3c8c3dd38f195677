// Programs of the camera that the simulated camera plays when the library runs them:
// - "sslcertificate_control ssc" / "csr": a second later (on the platform clock) a new RSA key
//   /etc/certs/server.key and a self-signed /etc/certs/server-cert.pem or a request
//   /etc/certs/server.csr made from the HTTPS.Certificate* settings (files 0600, folder 0700),
//   then Openssl.CreateStatus "Stop" and HTTPS.CertificateStatus "crtstatus" or "reqstatus";
// - "network openvpn_stop": the client has stopped, OpenVPN.Status is emptied;
// - tar's "-czf ARCHIVE": ARCHIVE holds the names it was given, one a line.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class SimCameraTools {
public:
    SimCameraTools() = default;
    ~SimCameraTools();  // stops them
    SimCameraTools(const SimCameraTools &) = delete;
    SimCameraTools &operator=(const SimCameraTools &) = delete;

    void start();  // the simulated command runner plays them from now on
    void stop();   // a certificate still being made is finished first

private:
    void run();
    void make_certificate(bool request);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<bool> jobs_;  // true for a signing request
    bool stopping_ = false;
    std::thread thread_;
};
