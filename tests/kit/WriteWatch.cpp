/*
 * Opens one non-blocking inotify descriptor, adds a watch on each folder for the union of the
 * kWrites events, and keeps each watch descriptor's folder so that events can be named by path.
 * Setup failures are recorded as lines at once. writes() reads every queued event without
 * blocking, appends "path: what" lines after those, then hands the list back and clears it. The
 * destructor closes the descriptor.
 */
#include "WriteWatch.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/inotify.h>
#include <unistd.h>

namespace TestKit {

namespace {

// The events that tell a write, and their lines.
const struct
{
    uint32_t mask;
    const char* what;
} kWrites[] = {{IN_CLOSE_WRITE, "closed after writing"}, {IN_MODIFY, "modified"}, {IN_ATTRIB, "attributes changed"}};

} // namespace

WriteWatch::WriteWatch(const QStringList& folders) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0) {
        m_lstWrites << QString("no watch: %1").arg(std::strerror(errno));
        return;
    }
    uint32_t mask = 0;
    for (const auto& write : kWrites)
        mask |= write.mask;
    for (const QString& folder : folders) {
        const int watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), mask);
        if (watch < 0)
            m_lstWrites << QString("%1 not watched: %2").arg(folder, std::strerror(errno));
        else
            m_hashFolders.insert(watch, folder);
    }
}

WriteWatch::~WriteWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList WriteWatch::writes()
{
    alignas(inotify_event) char buffer[1 << 16];
    ssize_t nRead;
    // Because of IN_NONBLOCK, read returns -1 with EAGAIN once the queue is empty, which ends the
    // loop. When setup failed, m_fd < 0 skips reading, so only the recorded lines come back.
    while (m_fd >= 0 && (nRead = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t offset = 0; offset < nRead;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Each record is the fixed header plus len bytes of padded name; len is 0 for an event
            // on a watched folder itself, which is then named by the folder and a trailing '/'.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                m_lstWrites << "events lost";
                continue;
            }
            const QString path =
                m_hashFolders.value(event->wd) + '/' + (event->len ? QFile::decodeName(event->name) : QString());
            // One event may carry several of these bits and then yields one line for each of them.
            for (const auto& write : kWrites) {
                if (event->mask & write.mask)
                    m_lstWrites << path + ": " + write.what;
            }
        }
    }
    return std::exchange(m_lstWrites, {});
}

} // namespace TestKit
