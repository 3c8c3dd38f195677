// The command lines a mount of the share "rec" of the server "nas" on /mnt/smb records. The
// credentials file has a random name: the lines show it as /tmp/.cifs-X.
#pragma once
#include <cctype>
#include <string>

inline constexpr char kUmount[] = "umount -l '/mnt/smb'";
inline constexpr char kPing[] = "'ping' '-c' '1' '-W' '2' 'nas'";
inline constexpr char kGuestMount[] =
    "mount -t cifs -o 'guest,rw,relatime,nounix,noserverino,forceuid,forcegid,nobrl' '//nas/rec' '/mnt/smb'";
inline constexpr char kAccountMount[] =
    "mount -t cifs -o 'credentials=/tmp/.cifs-X,rw,relatime,nounix,noserverino,forceuid,forcegid,nobrl' "
    "'//nas/rec' '/mnt/smb'";

// A recorded command line with the credentials file's random name shown as /tmp/.cifs-X.
inline std::string with_credentials_named_x(std::string line)
{
    const std::string prefix = "/tmp/.cifs-";
    for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1)) {
        size_t end = at + prefix.size();
        while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end])))
            ++end;
        if (end - at - prefix.size() == 16)
            line.replace(at + prefix.size(), 16, "X");
    }
    return line;
}
