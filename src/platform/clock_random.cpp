#include "platform/clock_random.h"

#include <mutex>
#include <random>

namespace quorvel {

int32_t RandomInRange(int32_t low, int32_t high)
{
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard<std::mutex> guard(lock);
    return std::uniform_int_distribution<int32_t>(low, high)(generator);
}

QDateTime LocalNow()
{
    return QDateTime::currentDateTime();
}

int64_t LocalSecondsSinceEpoch()
{
    // The local wall clock read as if it were UTC: seconds since local 1970-01-01.
    const QDateTime now = LocalNow();
    return now.toSecsSinceEpoch() + now.offsetFromUtc();
}

}  // namespace quorvel
