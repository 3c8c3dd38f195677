#include "platform/semaphore.h"

#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>

namespace {
constexpr int kMode = 0660;  // the encoder's group shares it, no one else

int step(int id, short delta)
{
    struct sembuf op = {0, delta, SEM_UNDO};
    int r;
    do {
        r = semop(id, &op, 1);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : 0;
}
}  // namespace

extern "C" int sema_init(int key)
{
    int id = semget(key, 1, IPC_CREAT | IPC_EXCL | kMode);
    if (id < 0)
        return errno == EEXIST ? semget(key, 1, kMode) : -1;
    union semun {
        int val;
        struct semid_ds *buf;
        unsigned short *array;
    } arg;
    arg.val = 1;
    if (semctl(id, 0, SETVAL, arg) < 0) {
        int e = errno;
        semctl(id, 0, IPC_RMID);
        errno = e;
        return -1;
    }
    return id;
}

extern "C" int sema_p(int id)
{
    return step(id, -1);
}

extern "C" int sema_v(int id)
{
    return step(id, 1);
}

extern "C" int sema_uninit(int id)
{
    return semctl(id, 0, IPC_RMID) < 0 ? -1 : 0;
}
