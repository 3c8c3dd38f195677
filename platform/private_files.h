// Files no other local user may read or plant: fresh temporary files (a new name every time,
// made with O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600, so no planted name or link is written
// through and no two requests share one file), and the key and certificate files (0600 in
// folders 0700).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// An open temporary file: its system path and descriptor, closed (never deleted) when it goes.
class TempFile {
public:
    TempFile() = default;
    TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TempFile();
    TempFile(TempFile &&other) noexcept;
    TempFile &operator=(TempFile &&other) noexcept;
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string &path() const { return path_; }  // system path, "/tmp/backup.bin.0f3a..."
    int fd() const { return fd_; }
    bool write(std::string_view data);  // all of it
    bool close();                       // false when the last writes did not reach the file

private:
    std::string path_;
    int fd_ = -1;
};

// "<system_prefix>.<16 hex digits><suffix>", created under the path root; nullopt when no file
// could be made.
std::optional<TempFile> create_temp_file(std::string_view system_prefix, std::string_view suffix = "");
// A temporary file holding data, closed; its system path, or nullopt (nothing is left behind).
std::optional<std::string> write_temp_file(std::string_view system_prefix, std::string_view data,
                                           std::string_view suffix = "");

// mkdir -p, the last folder mode 0700 even when it existed.
bool make_private_dir(std::string_view system_path);
// Writes data to system_path through a fresh name beside it and a rename, mode 0600.
bool write_private_file(std::string_view system_path, std::string_view data);
