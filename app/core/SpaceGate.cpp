/*
 * Keeps, under one mutex, what each place expects to need and has taken, plus the sum taken.
 * take() loops, waking on a notify or every 100 ms, until its bytes fit, and release() returns a
 * place's bytes and wakes every waiter.
 */
#include "SpaceGate.h"

#include <chrono>
#include <numeric>

namespace {

// The stop flag and the drive change without a notification, so they are looked at now and then.
constexpr std::chrono::milliseconds LookAgain(100);

} // namespace

SpaceGate::SpaceGate(std::vector<qint64> expected)
    : m_vecExpected(std::move(expected)), m_vecTaken(m_vecExpected.size(), 0)
{
}

SpaceGate::Answer SpaceGate::take(int place, qint64 needed, const std::function<qint64()>& available,
                                  const std::atomic<bool>& bStop)
{
    const auto at = size_t(place);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_vecExpected[at] = needed;
    m_changed.notify_all();
    for (; !bStop; m_changed.wait_for(lock, LookAgain)) {
        const qint64 ahead = std::accumulate(m_vecExpected.cbegin(), m_vecExpected.cbegin() + place, qint64(0));
        const qint64 free = available();
        if (free < 0)
            return Answer::Unknown;
        // Strictly less than free: with 10 free, 3 taken, 4 expected ahead and 2 needed, 9 < 10
        // and the bytes are taken.
        if (needed + m_nTaken + ahead < free) {
            m_vecExpected[at] = 0;
            m_vecTaken[at] += needed;
            m_nTaken += needed;
            return Answer::Taken;
        }
        // Nothing earlier is pending or held, so no release can help.
        if (ahead == 0 && m_nTaken == 0)
            return Answer::Short;
    }
    return Answer::Stopped;
}

void SpaceGate::release(int place)
{
    const auto at = size_t(place);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecExpected[at] = 0;
    m_nTaken -= m_vecTaken[at];
    m_vecTaken[at] = 0;
    m_changed.notify_all();
}
