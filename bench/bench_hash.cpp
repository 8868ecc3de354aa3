// Times PasswordHasher::hashPassword at the installation's default cost. Prints the best of
// several runs, in CPU seconds per entry, as the last line (bench/hash.sh compares it with
// OpenSSL). CPU time, not wall time: on a shared machine the wall clock mostly measures the
// neighbours.

#include "access/PasswordHasher.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <time.h>

namespace {
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
} // namespace

int main(int argc, char* argv[])
{
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 1'200'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (iterations <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_hash [ITERATIONS [RUNS]]\n");
        return 2;
    }
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const double start = cpuSeconds();
        const QString entry =
            kestro::access::PasswordHasher::hashPassword(QStringLiteral("bench-password"), iterations);
        const double seconds = cpuSeconds() - start;
        if (!entry.startsWith(QLatin1String("pbkdf2-sha256$"))) {
            std::fprintf(stderr, "unexpected entry\n");
            return 1;
        }
        best = std::min(best, seconds);
        std::fprintf(stderr, "run %d: %.4f s\n", run + 1, seconds);
    }
    std::printf("%.6f\n", best);
    return 0;
}
