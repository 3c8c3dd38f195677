// The enciphered backup form against the openssl tool itself, in both directions, and what a
// wrong pass phrase or a plain file gives.
#include "platform/backup_cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const char kTool[] = "/usr/bin/openssl";

// The tool's output for input, run as "openssl <arguments> -in <file>".
std::string run_tool(const std::string &arguments, const std::string &input)
{
    char name[] = "/tmp/backup_cipher_test.XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return "(no file)";
    ssize_t written = write(fd, input.data(), input.size());
    close(fd);
    std::string out;
    if (written == static_cast<ssize_t>(input.size())) {
        FILE *p = popen((std::string(kTool) + " " + arguments + " -in " + name + " 2>/dev/null").c_str(), "r");
        char buf[4096];
        for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        if (p && pclose(p) != 0)
            out = "(tool failed)";
    }
    unlink(name);
    return out;
}

TEST(BackupCipher, TheOpensslToolAndWeReadEachOthersFiles)
{
    if (access(kTool, X_OK) != 0)
        GTEST_SKIP() << "no openssl tool on this machine";
    std::string plain = "CS1\nBrand.ProdNbr=MD8563\n" + std::string(5000, 'x') + "\n#sha256=00\n";
    std::optional<std::string> ours = backup_encipher(plain, "pass phrase 1");
    ASSERT_TRUE(ours);
    EXPECT_EQ(run_tool("enc -d -aes-256-cbc -a -pbkdf2 -pass 'pass:pass phrase 1'", *ours), plain);

    std::string theirs = run_tool("enc -aes-256-cbc -salt -a -pbkdf2 -pass 'pass:pass phrase 1'", plain);
    EXPECT_EQ(backup_decipher(theirs, "pass phrase 1"), plain);
}

TEST(BackupCipher, AWrongPassPhraseOrAPlainFileOpensNothing)
{
    std::optional<std::string> text = backup_encipher("settings", "right");
    ASSERT_TRUE(text);
    EXPECT_EQ(backup_decipher(*text, "right"), "settings");
    EXPECT_NE(backup_decipher(*text, "wrong"), std::optional<std::string>("settings"));
    EXPECT_FALSE(backup_decipher("CS1\nBrand.ProdNbr=MD8563\n", "right"));
    EXPECT_FALSE(backup_decipher("", "right"));
    EXPECT_NE(*backup_encipher("settings", "right"), *text) << "a fresh salt each time";
}

}  // namespace
