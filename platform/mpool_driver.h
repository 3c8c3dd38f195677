// The encoder's memory-pool driver: /dev/mpool on a camera; with --simulate the simulated
// camera answers the same requests. Descriptors are real: they poll readable when a frame is new.
#pragma once

constexpr unsigned long MPOOL_IOCSPID = 0x40046d0a;       // process id (int)
constexpr unsigned long MPOOL_IOCSMPOOLNUM = 0x40046d08;  // pool number (int)
constexpr unsigned long MPOOL_IOCSWRITERID = 0x40046d01;  // writer or reader id (int)
constexpr unsigned long MPOOL_IOCGBUFFERNUM = 0x80046d07; // buffer count (int, out)
constexpr unsigned long MPOOL_IOCGSHM = 0x80046d05;       // {key, size} (out)
constexpr unsigned long MPOOL_IOCGETBUF = 0x80046d02;     // newest buffer {index, length} (out)
constexpr unsigned long MPOOL_IOCRELBUF = 0x40046d03;     // release {index, length}

// The simulated driver; its calls may come from any thread.
class MPoolDriver {
public:
    virtual ~MPoolDriver() = default;
    virtual int open(int flags) = 0;  // a descriptor, or -1
    virtual int request(int fd, unsigned long request, void *arg) = 0;
    virtual int close(int fd) = 0;
};

// Null puts the real driver back. The driver must outlive every descriptor it gave.
void mpool_driver_use(MPoolDriver *driver);
int mpool_open(int flags);
int mpool_request(int fd, unsigned long request, void *arg);
int mpool_close(int fd);
