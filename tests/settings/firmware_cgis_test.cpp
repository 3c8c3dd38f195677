// The firmware upgrade CGIs' output functions on a library whose start-up left no change-tag
// buffer: each says so in the log and touches nothing.
#include "platform/syslog.h"
#include "settings/firmware_cgis.h"
#include "tests/settings/applier_fixture.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

class FirmwareCgisWithoutTags : public SimulatedCamera {};

TEST_F(FirmwareCgisWithoutTags, BothOutputsLogTheUploadsLineAndLeaveTheUploadAlone)
{
    start({{"Properties.Firmware.SoftwareVersion", "6.S.1.0"}});
    const struct {
        const char *name;
        void (*output)(const char *, httpd_fd *);
        const char *path;
    } cases[] = {
        {"firmwareupgrade.cgi", firmwareupgrade_cgi_out, "firmwareupgrade.cgi?lng=English"},
        {"autoupdate.cgi", autoupdate_cgi_out, "autoupdate.cgi?fw_url=http://10.0.0.1/fw.bin"},
    };
    char *tags = param_cgi_response;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        syslog_ring_clear();
        int sv[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        char package[] = "package";
        httpd_fd conn = {};
        conn.fd = sv[0];
        conn.upload_buffer = package;
        conn.cgi_file_start = package;
        conn.cgi_file_size = 7;
        param_cgi_response = nullptr;
        c.output(c.path, &conn);
        param_cgi_response = tags;
        EXPECT_EQ(syslog_ring(), std::vector<std::string>{"firmwareupgrade_cgi_out : param_cgi_response fail"});
        EXPECT_EQ(conn.upload_buffer, package);
        EXPECT_EQ(conn.cgi_file_size, 7);
        ::shutdown(sv[0], SHUT_WR);
        char byte;
        EXPECT_EQ(::read(sv[1], &byte, 1), 0) << "no page";
        ::close(sv[0]);
        ::close(sv[1]);
    }
}

}  // namespace
