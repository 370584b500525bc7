#include "platform/clock_random.h"

#include <mutex>
#include <random>

namespace quorvel {

namespace {

std::mutex randomLock;

std::mt19937& Generator()
{
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

}  // namespace

int32_t RandomInRange(int32_t low, int32_t high)
{
    std::lock_guard<std::mutex> guard(randomLock);
    return std::uniform_int_distribution<int32_t>(low, high)(Generator());
}

void ReseedRandom()
{
    std::lock_guard<std::mutex> guard(randomLock);
    Generator().seed(std::random_device{}());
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
