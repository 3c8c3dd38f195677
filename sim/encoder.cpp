#include "sim/encoder.h"

#include "platform/files.h"
#include "platform/ipc_keys.h"
#include "platform/mpool_driver.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/profile_library.h"
#include "sim/jpeg_writer.h"
#include "streams/venc_info.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxProfiles = 20;
constexpr int kBuffers = 4;
constexpr int kIoMs = 4000;

int to_int(const std::string &s, int fallback = 0)
{
    int v = fallback;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : fallback;
}

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// One profile's pool: a SysV segment cut into kBuffers buffers.
struct Pool {
    int key = 0, shm_id = -1, size = 0, buffer_size = 0;
    uint8_t *address = nullptr;
    int newest = -1;
    int length[kBuffers] = {};
    int borrowed[kBuffers] = {};
};

struct Reader {
    int pool = -1;
    std::vector<int> held;  // buffer indices borrowed
};

// The memory-pool driver as the library sees it; the encoder writes through put_frame. It lives
// as long as the process, since a reader may still hold a descriptor when the encoder stops.
class SimPoolDriver : public MPoolDriver {
public:
    // The encoder stops: its segments go (readers keep their mappings until they detach).
    void shut()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto &[n, p] : pools_) {
            shmdt(p.address);
            shmctl(p.shm_id, IPC_RMID, nullptr);
        }
        pools_.clear();
        open_ = false;
    }

    void reopen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
    }

    int open(int) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_)
            return -1;
        int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0)
            return -1;
        readers_[fd] = Reader{};
        return fd;
    }

    int request(int fd, unsigned long request, void *arg) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = readers_.find(fd);
        if (it == readers_.end() || !arg)
            return -1;
        Reader &r = it->second;
        int *words = static_cast<int *>(arg);
        switch (request) {
        case MPOOL_IOCSPID:
            return 0;
        case MPOOL_IOCSMPOOLNUM:
        case MPOOL_IOCSWRITERID:
            if (words[0] < 0 || words[0] >= kMaxProfiles)
                return -1;
            r.pool = words[0];
            return 0;
        case MPOOL_IOCGBUFFERNUM:
            if (!pools_.count(r.pool))
                return -1;
            words[0] = kBuffers;
            return 0;
        case MPOOL_IOCGSHM: {
            auto p = pools_.find(r.pool);
            if (p == pools_.end())
                return -1;
            words[0] = p->second.key;
            words[1] = p->second.size;
            return 0;
        }
        case MPOOL_IOCGETBUF: {
            uint64_t count;
            ssize_t n = ::read(fd, &count, sizeof count);
            (void)n;
            auto p = pools_.find(r.pool);
            if (p == pools_.end() || p->second.newest < 0)
                return -1;
            Pool &pool = p->second;
            words[0] = pool.newest;
            words[1] = pool.length[pool.newest];
            ++pool.borrowed[pool.newest];
            r.held.push_back(pool.newest);
            return 0;
        }
        case MPOOL_IOCRELBUF: {
            auto p = pools_.find(r.pool);
            auto h = std::find(r.held.begin(), r.held.end(), words[0]);
            if (p == pools_.end() || h == r.held.end())
                return -1;
            r.held.erase(h);
            --p->second.borrowed[words[0]];
            return 0;
        }
        default:
            return -1;
        }
    }

    int close(int fd) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = readers_.find(fd);
        if (it == readers_.end())
            return -1;
        auto p = pools_.find(it->second.pool);
        if (p != pools_.end())
            for (int index : it->second.held)
                --p->second.borrowed[index];
        readers_.erase(it);
        return ::close(fd);
    }

    // Writes header and JPEG into a free buffer of pool n and tells the pool's readers.
    bool put_frame(int n, int width, int height, const std::vector<uint8_t> &jpeg)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_)
            return false;
        Pool *pool = ensure_pool(n, width, height);
        if (!pool || 120 + jpeg.size() > static_cast<size_t>(pool->buffer_size))
            return false;
        int index = -1;
        for (int i = 1; i <= kBuffers && index < 0; ++i) {
            int candidate = (pool->newest + i + kBuffers) % kBuffers;
            if (candidate != pool->newest && pool->borrowed[candidate] == 0)
                index = candidate;
        }
        if (index < 0)
            return false;  // every other buffer is borrowed: the frame is dropped, as a camera would
        uint8_t *at = pool->address + static_cast<size_t>(index) * pool->buffer_size;
        std::string info = sim_frame_info(width, height, jpeg.size());
        std::memcpy(at, info.data(), info.size());
        std::memcpy(at + info.size(), jpeg.data(), jpeg.size());
        pool->length[index] = static_cast<int>(info.size() + jpeg.size());
        pool->newest = index;
        uint64_t one = 1;
        for (auto &[fd, r] : readers_)
            if (r.pool == n) {
                ssize_t w = ::write(fd, &one, sizeof one);
                (void)w;
            }
        return true;
    }

private:
    Pool *ensure_pool(int n, int width, int height)
    {
        int buffer_size = (120 + width * height * 3 / 2 + 15) / 16 * 16;
        auto it = pools_.find(n);
        if (it != pools_.end()) {
            if (it->second.buffer_size >= buffer_size)
                return &it->second;
            return nullptr;  // the profile grew: the pool keeps its size until the camera restarts
        }
        Pool p;
        p.key = sim_ipc_key(n);
        p.buffer_size = buffer_size;
        p.size = buffer_size * kBuffers;
        p.shm_id = shmget(p.key, static_cast<size_t>(p.size), IPC_CREAT | 0600);
        if (p.shm_id < 0) {
            // A segment left by an earlier run on this root with another size.
            int old = shmget(p.key, 0, 0600);
            if (old >= 0)
                shmctl(old, IPC_RMID, nullptr);
            p.shm_id = shmget(p.key, static_cast<size_t>(p.size), IPC_CREAT | 0600);
        }
        if (p.shm_id < 0)
            return nullptr;
        void *at = shmat(p.shm_id, nullptr, 0);
        if (at == reinterpret_cast<void *>(-1)) {
            shmctl(p.shm_id, IPC_RMID, nullptr);
            return nullptr;
        }
        p.address = static_cast<uint8_t *>(at);
        return &pools_.emplace(n, p).first->second;
    }

    std::mutex mutex_;
    bool open_ = true;
    std::map<int, Pool> pools_;
    std::map<int, Reader> readers_;
};

SimPoolDriver &pool_driver()
{
    static SimPoolDriver *driver = new SimPoolDriver;
    return *driver;
}

struct ProfileSize {
    int width = 0, height = 0, fps = 0;
    bool mjpeg = false, enabled = false;
};

ProfileSize profile_size(int p)
{
    ProfileSize s;
    s.enabled = strcasecmp(nvram_safe_get("Image.I0.Appearance%d.Enabled", p).c_str(), "yes") == 0;
    s.mjpeg = strcasecmp(nvram_safe_get("Image.I0.Appearance%d.Format", p).c_str(), "mjpeg") == 0;
    query_resolution(nvram_safe_get("Image.I0.Appearance%d.Resolution", p).c_str(), &s.width, &s.height, 0, nullptr,
                     "mjpeg");
    s.fps = std::clamp(to_int(nvram_safe_get("Image.I0.Stream%d.FPS", p), 30), 1, 30);
    return s;
}

int quality_of(int p)
{
    return std::clamp(to_int(nvram_safe_get("Image.I0.Appearance%d.Compression", p), 85), 10, 95);
}

bool write_atomically(const std::string &system_path, const std::vector<uint8_t> &jpeg, const std::string &trailer)
{
    std::string data(jpeg.begin(), jpeg.end());
    data += trailer;
    return write_file_atomic(system_path, data, 0600);
}

// A picture of profile p (or of the given size) as a snapshot file: JPEG and trailer.
std::string snapshot_file(const std::string &system_path, int width, int height, int quality, uint64_t number)
{
    std::vector<uint8_t> jpeg = sim_jpeg_picture(width, height, quality, number, now_ms());
    if (!write_atomically(system_path, jpeg, sim_frame_info(width, height, jpeg.size())))
        return {};
    return system_path;
}

int listen_unix(const std::string &system_path)
{
    std::string full = root_path(system_path);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (full.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, full.c_str(), full.size() + 1);
    ::unlink(full.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool read_exact(int fd, void *buf, size_t n)
{
    size_t got = 0;
    auto end = Clock::now() + std::chrono::milliseconds(kIoMs);
    while (got < n) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        struct pollfd p = {fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return false;
        ssize_t r = ::read(fd, static_cast<char *>(buf) + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

int32_t le32(const unsigned char *p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

class SimEncoder {
public:
    bool start(std::string *error)
    {
        make_dirs("/tmp/venc_info/visitor/httpd");
        make_dirs("/tmp/venc_info/snapshot");
        make_dirs("/tmp/venc_info/ctrl");
        if (VencInfo_Init(&venc_) != 0)
            return fail(error, "cannot create the encoder state");
        VencInfo blank = {};
        std::memcpy(blank.name, "camcgi-sim", 10);
        blank.valid = 1;
        VencInfo_UpdateVencState(venc_, &blank);
        driver_.reopen();
        mpool_driver_use(&driver_);
        ctrl_fd_ = listen_unix("/tmp/venc_info/ctrl_sck");
        if (ctrl_fd_ < 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
            return fail(error, "cannot create the encoder's socket");
        frames_ = std::thread([this] { frame_loop(); });
        io_ = std::thread([this] { io_loop(); });
        return true;
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_cv_.notify_all();
        if (wake_[1] >= 0) {
            char c = 1;
            ssize_t n = ::write(wake_[1], &c, 1);
            (void)n;
        }
        if (frames_.joinable())
            frames_.join();
        if (io_.joinable())
            io_.join();
        driver_.shut();
        for (int *fd : {&ctrl_fd_, &wake_[0], &wake_[1]})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        ::unlink(root_path("/tmp/venc_info/ctrl_sck").c_str());
        if (venc_) {
            int shm = venc_->shm_id, sem = venc_->sem_id;
            VencInfo_Destroy(&venc_);
            shmctl(shm, IPC_RMID, nullptr);
            semctl(sem, 0, IPC_RMID);
        }
    }

private:
    bool fail(std::string *error, const char *why)
    {
        if (error)
            *error = why;
        stop();
        return false;
    }

    bool wait_until(Clock::time_point t)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_cv_.wait_until(lock, t, [this] { return stopping_; });
        return !stopping_;
    }

    // Each enabled MJPEG profile with a visitor gets frames at its own rate.
    void frame_loop()
    {
        struct State {
            Clock::time_point next;
            uint64_t number = 0;
            bool active = false;
        };
        State state[kMaxProfiles + 1];
        auto next_check = Clock::now();
        ProfileSize sizes[kMaxProfiles + 1];
        for (;;) {
            auto now = Clock::now();
            if (now >= next_check) {
                for (int p = 1; p <= kMaxProfiles; ++p) {
                    sizes[p] = profile_size(p);
                    bool visited = file_exists("/tmp/venc_info/visitor/httpd/" + std::to_string(p));
                    bool active = visited && sizes[p].enabled && sizes[p].mjpeg && sizes[p].width > 0;
                    if (active && !state[p].active)
                        state[p].next = now;
                    state[p].active = active;
                }
                next_check = now + std::chrono::milliseconds(50);
            }
            auto wake = next_check;
            for (int p = 1; p <= kMaxProfiles; ++p) {
                if (!state[p].active)
                    continue;
                if (state[p].next <= now) {
                    produce(p, sizes[p], ++state[p].number);
                    state[p].next += std::chrono::microseconds(1000000 / sizes[p].fps);
                    if (state[p].next < now)  // fell behind: no burst to catch up
                        state[p].next = now;
                }
                wake = std::min(wake, state[p].next);
            }
            if (!wait_until(wake))
                return;
        }
    }

    void produce(int p, const ProfileSize &s, uint64_t number)
    {
        std::vector<uint8_t> jpeg = sim_jpeg_picture(s.width, s.height, quality_of(p), number, now_ms());
        driver_.put_frame(p - 1, s.width, s.height, jpeg);
        VencProfileState st = {};
        st.valid = 1;
        st.number = p - 1;
        st.width = s.width;
        st.height = s.height;
        std::memcpy(st.codec, "MJPG", 4);
        st.count = static_cast<uint32_t>(number);
        st.fps = s.fps;
        st.bps = static_cast<int32_t>(jpeg.size() * 8 * static_cast<size_t>(s.fps));
        st.pool = p - 1;
        VencInfo_UpdateProfileState(venc_, &st);
    }

public:
    // A line the pipe reader heard: answered on the encoder's own thread, in order.
    void post_line(const std::string &pipe, const std::string &line)
    {
        if (pipe != "/tmp/stream" && pipe != "/tmp/snapshot_rec")
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(pipe, line);
        }
        char c = 0;
        ssize_t n = ::write(wake_[1], &c, 1);
        (void)n;
    }

private:
    // Whether the stop was asked; pending lines are taken over into taken.
    bool take_lines(std::vector<std::pair<std::string, std::string>> &taken)
    {
        char buf[64];
        while (::read(wake_[0], buf, sizeof buf) > 0) {
        }
        std::lock_guard<std::mutex> lock(mutex_);
        taken.swap(lines_);
        return stopping_;
    }

    void io_loop()
    {
        std::vector<std::pair<std::string, std::string>> taken;
        for (;;) {
            struct pollfd p[2] = {{ctrl_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            int timeout = recording_.empty() ? -1 : 200;
            int n = ::poll(p, 2, timeout);
            if (n < 0 && errno != EINTR)
                return;
            if (p[1].revents) {
                taken.clear();
                if (take_lines(taken))
                    return;
                for (const auto &[pipe, line] : taken) {
                    if (pipe == "/tmp/stream")
                        on_stream_line(line);
                    else
                        on_recorder_line(line);
                }
            }
            if (p[0].revents & POLLIN)
                answer_control();
            record_snapshots();
        }
    }

    // "snapshot::<n>": profile n + 1's picture, written then renamed into place.
    void on_stream_line(const std::string &line)
    {
        const std::string prefix = "snapshot::";
        if (line.compare(0, prefix.size(), prefix) == 0) {
            int n = to_int(line.substr(prefix.size()), -1);
            ProfileSize s = profile_size(n + 1);
            if (n >= 0 && s.width > 0)
                snapshot_file("/tmp/venc_info/snapshot/" + std::to_string(n) + ".jpg", s.width, s.height,
                              quality_of(n + 1), ++snapshots_);
            return;
        }
    }

    void on_recorder_line(const std::string &line)
    {
        if (line.compare(0, 5, "start") == 0) {
            int p = to_int(line.substr(5));
            if (p >= 1 && p <= kMaxProfiles) {
                make_dirs("/tmp/snapshotfolder/" + std::to_string(p - 1));
                recording_.insert(p);
            }
        } else if (line.compare(0, 4, "stop") == 0) {
            recording_.erase(to_int(line.substr(4)));
        }
    }

    // One numbered picture every 200 ms into each recorded profile's folder, the last 20 kept.
    void record_snapshots()
    {
        int64_t now = now_ms();
        if (recording_.empty() || now - last_record_ms_ < 200)
            return;
        last_record_ms_ = now;
        ++record_number_;
        for (int p : recording_) {
            ProfileSize s = profile_size(p);
            if (s.width < 1)
                continue;
            std::string folder = "/tmp/snapshotfolder/" + std::to_string(p - 1) + "/";
            snapshot_file(folder + std::to_string(record_number_) + ".jpg", s.width, s.height, quality_of(p), record_number_);
            if (record_number_ > 20)
                remove_file(folder + std::to_string(record_number_ - 20) + ".jpg");
        }
    }

    // One JpegCmd exchange: a JPEG of the profile's or the asked size, answered by its path.
    void answer_control()
    {
        int fd = ::accept4(ctrl_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        unsigned char req[20];
        if (read_exact(fd, req, 3) && req[0] == 0xBA && ((req[1] << 8) | req[2]) == 17 && read_exact(fd, req + 3, 17) &&
            req[3] == 5) {
            int index = le32(req + 4), width = le32(req + 8), height = le32(req + 12), quality = le32(req + 16);
            if (index >= 0) {
                ProfileSize s = profile_size(index + 1);
                width = s.width;
                height = s.height;
            }
            std::string path;
            uint64_t number = ++snapshots_;
            if (width > 0 && height > 0 && width <= 8192 && height <= 8192)
                path = snapshot_file("/tmp/venc_info/ctrl/" + std::to_string(number % 8) + ".jpg", width, height,
                                     std::clamp(quality, 10, 95), number);
            std::string reply = {static_cast<char>(0xBA), static_cast<char>((path.size() + 1) >> 8),
                                 static_cast<char>((path.size() + 1) & 0xff), 5};
            reply += path;
            ssize_t n = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            (void)n;
        }
        ::close(fd);
    }

    SimPoolDriver &driver_ = pool_driver();
    VencInfoHandle *venc_ = nullptr;
    int ctrl_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread frames_, io_;
    std::mutex mutex_;
    std::condition_variable wake_cv_;
    bool stopping_ = false;
    std::vector<std::pair<std::string, std::string>> lines_;  // posted lines, under mutex_
    uint64_t snapshots_ = 0;       // io thread only
    std::set<int> recording_;      // io thread only
    int64_t last_record_ms_ = 0;
    uint64_t record_number_ = 0;
};

std::unique_ptr<SimEncoder> g_encoder;
std::mutex g_encoder_mutex;  // the pipe reader's thread posts while the host's thread starts and stops

}  // namespace

bool sim_encoder_start(std::string *error)
{
    std::lock_guard<std::mutex> lock(g_encoder_mutex);
    if (g_encoder)
        return true;
    auto encoder = std::make_unique<SimEncoder>();
    if (!encoder->start(error))
        return false;
    g_encoder = std::move(encoder);
    return true;
}

void sim_encoder_pipe_line(const std::string &pipe, const std::string &line)
{
    std::lock_guard<std::mutex> lock(g_encoder_mutex);
    if (g_encoder)
        g_encoder->post_line(pipe, line);
}

void sim_encoder_stop()
{
    std::unique_ptr<SimEncoder> encoder;
    {
        std::lock_guard<std::mutex> lock(g_encoder_mutex);
        encoder = std::move(g_encoder);
    }
    if (encoder)
        encoder->stop();
}
