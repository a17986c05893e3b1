/*
 * Counts seam points and limits written bytes through process-wide atomics; until armed, points
 * only count and writes are allowed.
 */
#include "file_seam.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace tivolan::seam {

namespace {
std::atomic<long> passed{0};
std::atomic<long> stopAt{0};
std::atomic<qint64> budget{-1};
} // namespace

void point(const char *)
{
    const long n = ++passed;
    const long at = stopAt.load();
    if (at > 0 && n >= at) {
#ifdef SIGKILL
        std::raise(SIGKILL);
#endif
        std::_Exit(137);
    }
}

bool mayWrite(qint64 bytes)
{
    qint64 left = budget.load();
    if (left < 0)
        return true;
    if (bytes > left) {
        // With 40 bytes left, a write of 50 is refused and empties the budget, so a later write of
        // 10 fails too.
        budget.store(0);
        return false;
    }
    budget.store(left - bytes);
    return true;
}

void stopAtPoint(long n)
{
    passed.store(0);
    stopAt.store(n);
}

long pointsPassed() { return passed.load(); }

void setWriteBudget(qint64 bytes) { budget.store(bytes); }

} // namespace tivolan::seam
