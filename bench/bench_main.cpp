// The benchmark program's main: the shared camera stops before the program's exit handlers.
#include "bench/bench_camera.h"

#include <benchmark/benchmark.h>
#include <openssl/crypto.h>

int main(int argc, char **argv)
{
    // Whatever runs at exit may still ask OpenSSL for random bytes.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::stop_camera();
    return 0;
}
