/*
 * Counts the errors FFmpeg logs for the format contexts being watched. On the first watch, a log
 * callback is installed for the whole process. For each message at error level or worse, it looks
 * up the logging context in a map shared under one mutex. It raises that owner's atomic counter
 * only while the context's I/O has not reached end of file. watch registers a context and resets
 * both counts, unwatch removes it, and takeNew compares the counter with the value it last took.
 */
#include "DemuxerErrors.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <mutex>
#include <unordered_map>

namespace ZADovuzIdida {

namespace {

std::mutex& watchedMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The contexts watched, each with its counter; FFmpeg logs on the thread that reads.
std::unordered_map<const void*, std::atomic<int>*>& watched()
{
    static std::unordered_map<const void*, std::atomic<int>*> contexts;
    return contexts;
}

void logCounted(void* context, int level, const char* format, va_list arguments)
{
    if (level <= AV_LOG_ERROR && context) {
        std::lock_guard<std::mutex> lock(watchedMutex());
        const auto it = watched().find(context);
        // The context is cast to AVFormatContext only after it is found in the map, because other
        // FFmpeg objects log through the same callback with contexts of their own.
        const AVIOContext* pb = it != watched().end() ? static_cast<const AVFormatContext*>(context)->pb : nullptr;
        if (pb && !pb->eof_reached)
            ++*it->second;
    }
    av_log_default_callback(context, level, format, arguments);
}

} // namespace

void DemuxerErrors::watch(const AVFormatContext* format)
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(logCounted); });
    unwatch();
    std::lock_guard<std::mutex> lock(watchedMutex());
    m_pFormat = format;
    m_nReported = 0;
    m_nTaken = 0;
    watched()[format] = &m_nReported;
}

void DemuxerErrors::unwatch()
{
    if (!m_pFormat)
        return;
    std::lock_guard<std::mutex> lock(watchedMutex());
    watched().erase(m_pFormat);
    m_pFormat = nullptr;
}

bool DemuxerErrors::takeNew()
{
    const int reported = m_nReported.load();
    const bool bNew = reported != m_nTaken;
    m_nTaken = reported;
    return bNew;
}

} // namespace ZADovuzIdida
