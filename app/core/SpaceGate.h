#pragma once
// The free-space gate of one run: before its second pass each file takes the disk space its intermediate and result
// need, in the run's order, and holds it until its encode has ended; a file passes ahead of earlier ones only while the
// space they are expected to need stays free beside it.

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class SpaceGate
{
public:
    enum class Answer { Taken, Short, Unknown, Stopped };

    // The bytes each place of the run (0 first) is expected to need.
    explicit SpaceGate(std::vector<qint64> expected);

    // Takes needed bytes for place once they fit in the bytes available (available(), -1 when that can not be told)
    // beside the bytes taken and those expected by the earlier places still to come; until then the place is expected
    // to need them. Waits while that can change: an earlier place takes its space or leaves, or space is given back.
    // Taken; Short when nothing can change but the drive; Unknown when available() can not tell; Stopped once bStop
    // is set.
    Answer take(int place, qint64 needed, const std::function<qint64()>& available, const std::atomic<bool>& bStop);
    // The place is done: what it took is free again, and it is expected to need nothing more.
    void release(int place);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<qint64> m_vecExpected;
    std::vector<qint64> m_vecTaken;
    qint64 m_nTaken = 0;
};
