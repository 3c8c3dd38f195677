// A daemon's named pipe played by a test: made under a root and held open for reading, so the
// lines the library writes to it are kept until the test reads them.
#pragma once
#include <string>

class FifoReader {
public:
    explicit FifoReader(const std::string &native_path);  // makes the FIFO (mode 0600) and opens it
    ~FifoReader();
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    bool ok() const { return fd_ >= 0; }
    // Everything written since the last read; never waits.
    std::string take();

private:
    int fd_ = -1;
};
