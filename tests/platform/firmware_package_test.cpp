// The firmware package check, the platform's checksum test and the simulated flash writer.
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/firmware.h"
#include "platform/firmware_package.h"
#include "tests/platform/scoped_path_root.h"
#include "tests/support/firmware_packages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::span<const unsigned char> bytes(const std::string &s)
{
    return {reinterpret_cast<const unsigned char *>(s.data()), s.size()};
}

class FirmwarePackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_command_backend(CommandBackend::simulated);
        make_dirs("/etc/firmware");
        make_dirs("/.sim");
        ASSERT_TRUE(write_file_atomic(kFirmwarePublicKey, public_key_of_sim()));
        firmware_clear_recorded();
    }
    void TearDown() override { set_command_backend(CommandBackend::real); }

    ScopedPathRoot root;
    const PackageImages images{binary_bytes(300, 1), binary_bytes(1000, 2), binary_bytes(70000, 3)};
};

TEST(Crc32, IsTheIeeeCrc)
{
    EXPECT_EQ(crc32_update(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_update(crc32_update(0, "1234", 4), "56789", 5), 0xCBF43926u);  // continued in pieces
}

TEST_F(FirmwarePackage, ASoundSignedPackagePassesAndShowsWhereItsImagesLie)
{
    std::string package = signed_package(images);
    FirmwarePackageLayout layout;
    ASSERT_EQ(check_firmware_package(bytes(package), &layout), 1000);
    EXPECT_EQ(layout.images_length, images.images().size());
    EXPECT_EQ(layout.header.fw_size, 70000);
    EXPECT_STREQ(layout.header.desc, "test package");
    // A package of no images at all is still a package.
    EXPECT_EQ(check_firmware_package(bytes(signed_package({}))), 1000);
}

// Each fault, made to a sound package, fails the check.
TEST_F(FirmwarePackage, EveryFaultFailsTheCheck)
{
    using Fault = std::function<std::string(const std::string &sound)>;
    const size_t trailer_at = 60 + images.images().size();
    auto flip = [](std::string p, size_t at) {
        p[at] = static_cast<char>(p[at] ^ 0x01);
        return p;
    };
    auto resigned = [](const std::string &body) { return body + signature_trailer(body, sim_signing_key().get()); };
    struct Case {
        const char *name;
        Fault fault;
    };
    const std::vector<Case> cases = {
        {"a byte of the application image", [&](const std::string &p) { return flip(p, 60 + 1300 + 5); }},
        {"a byte of the boot loader", [&](const std::string &p) { return flip(p, 60); }},
        {"the description, which only the signature covers", [&](const std::string &p) { return flip(p, 40); }},
        {"an image and its CRC changed together", [&](const std::string &p) {
             std::string q = flip(p, 60 + 1300);
             uint32_t crc = test_crc32(q.substr(60 + 1300, 70000));
             for (int i = 0; i < 4; ++i)
                 q[12 + i] = static_cast<char>(crc >> (8 * i));
             return q;
         }},
        {"a CRC that does not match, signed anyway", [&](const std::string &p) { return resigned(flip(p.substr(0, trailer_at), 8)); }},
        {"wrong magic, signed anyway", [&](const std::string &) { return resigned(package_body(images, 0x28514146)); }},
        {"no trailer", [&](const std::string &p) { return p.substr(0, trailer_at); }},
        {"a trailer cut short", [&](const std::string &p) { return p.substr(0, p.size() - 1); }},
        {"a byte after the trailer", [&](const std::string &p) { return p + "x"; }},
        {"a byte of the signature", [&](const std::string &p) { return flip(p, p.size() - 3); }},
        {"a trailer of another name", [&](const std::string &p) { return flip(p, trailer_at); }},
        {"a signature length other than 64", [&](const std::string &p) { return flip(p, trailer_at + 4); }},
        {"signed by a foreign key", [&](const std::string &p) {
             return p.substr(0, trailer_at) + signature_trailer(p.substr(0, trailer_at), foreign_ed25519_key().get());
         }},
        {"a negative size", [&](const std::string &) {
             std::string body = package_body(images);
             body[27] = static_cast<char>(0xff);  // fw size's top byte
             return resigned(body);
         }},
        {"sizes longer than the package", [&](const std::string &) {
             std::string body = package_body(images);
             body[24] = static_cast<char>(body[24] + 1);
             return resigned(body);
         }},
        {"shorter than a header", [&](const std::string &p) { return p.substr(0, 59); }},
    };
    const std::string sound = signed_package(images);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string faulty = c.fault(sound);
        EXPECT_EQ(check_firmware_package(bytes(faulty)), 1011);
        int header = -1, arg = -1;
        EXPECT_EQ(valid_firmware_checksum(faulty.data(), static_cast<int>(faulty.size()), &header, &arg), 1011);
        EXPECT_EQ(header, 0);
        EXPECT_EQ(arg, 0);
    }
}

TEST_F(FirmwarePackage, TheKeyIsReadAtEachCheckAndMustBeAnEd25519Key)
{
    std::string package = signed_package(images);
    ASSERT_TRUE(remove_file(kFirmwarePublicKey));
    EXPECT_EQ(check_firmware_package(bytes(package)), 1011);

    EVP_PKEY *rsa = EVP_RSA_gen(2048);
    ASSERT_NE(rsa, nullptr);
    ASSERT_TRUE(write_file_atomic(kFirmwarePublicKey, public_key_pem(rsa)));
    EVP_PKEY_free(rsa);
    EXPECT_EQ(check_firmware_package(bytes(package)), 1011);

    TestKey other = foreign_ed25519_key();
    ASSERT_TRUE(write_file_atomic(kFirmwarePublicKey, public_key_pem(other.get())));
    EXPECT_EQ(check_firmware_package(bytes(package)), 1011);
    EXPECT_EQ(check_firmware_package(bytes(signed_package(images, other.get()))), 1000);
}

TEST_F(FirmwarePackage, ChecksumTestGivesTheHeaderAndTheImagesToTheWriterWhichStoresOnlyTheImages)
{
    std::string package = signed_package(images);
    int header = 0, arg = 0;
    ASSERT_EQ(valid_firmware_checksum(package.data(), static_cast<int>(package.size()), &header, &arg), 1000);
    EXPECT_EQ(header, 60);
    EXPECT_EQ(arg, static_cast<int>(images.images().size()));
    // The writer gets the package less its header, trailer included, as the CGIs hand it on.
    EXPECT_EQ(firmware_upgrade(package.data() + header, static_cast<int>(package.size()) - header, arg), 1000);
    EXPECT_EQ(read_file("/.sim/flash.bin").value_or(""), images.images());
    EXPECT_EQ(firmware_recorded_calls(),
              (std::vector<std::string>{"firmware_upgrade " + std::to_string(package.size() - 60) + " " + std::to_string(arg)}));

    EXPECT_EQ(firmware_upgrade(package.data(), 10, 11), 1010);  // more images than bytes
    ASSERT_TRUE(write_file_atomic("/.sim/flash_result", "1010"));
    ASSERT_TRUE(remove_file("/.sim/flash.bin"));
    EXPECT_EQ(firmware_upgrade(package.data() + header, static_cast<int>(package.size()) - header, arg), 1010);
    EXPECT_FALSE(file_exists("/.sim/flash.bin"));
}

TEST_F(FirmwarePackage, AStreamedPackagePassesTheLaterTestOnlyOnceAndOnlyWhenItVerified)
{
    int header = -1, arg = -1;
    firmware_note_streamed_package(false);
    EXPECT_EQ(valid_firmware_checksum(nullptr, 0, &header, &arg), 1011);
    firmware_note_streamed_package(true);
    EXPECT_EQ(valid_firmware_checksum(nullptr, 0, &header, &arg), 1000);
    EXPECT_EQ(header, 0);
    EXPECT_EQ(arg, 0);
    EXPECT_EQ(valid_firmware_checksum(nullptr, 0, &header, &arg), 1011);
    EXPECT_EQ(valid_firmware_checksum(nullptr, 5, &header, &arg), 1011);
}

}  // namespace
