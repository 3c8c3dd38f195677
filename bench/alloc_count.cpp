// The counting allocator: glibc's own entry points behind thin wrappers, counted per thread.
#include "bench/alloc_count.h"

#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t n, size_t size);
void *__libc_realloc(void *p, size_t size);
}

namespace {
thread_local bool t_counting = false;
thread_local size_t t_count = 0;

void note()
{
    if (t_counting)
        ++t_count;
}
}  // namespace

extern "C" void *malloc(size_t size)
{
    note();
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t n, size_t size)
{
    note();
    return __libc_calloc(n, size);
}

extern "C" void *realloc(void *p, size_t size)
{
    note();
    return __libc_realloc(p, size);
}

namespace bench {
AllocCount::AllocCount()
{
    t_count = 0;
    t_counting = true;
}

AllocCount::~AllocCount()
{
    t_counting = false;
}

size_t AllocCount::count() const
{
    return t_count;
}
}  // namespace bench
