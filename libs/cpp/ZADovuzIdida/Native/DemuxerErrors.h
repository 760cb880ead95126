#pragma once
// Counts the errors a demuxer reports while data is left to read: bytes of the file it could not parse and skipped,
// as it resyncs past damage. What it reports once the data has run out is the end of a file cut short, not damage.

#include <atomic>

struct AVFormatContext;

namespace ZADovuzIdida {

class DemuxerErrors
{
public:
    DemuxerErrors() = default;
    ~DemuxerErrors() { unwatch(); }
    DemuxerErrors(const DemuxerErrors&) = delete;
    DemuxerErrors& operator=(const DemuxerErrors&) = delete;

    // Counts what the demuxer of format reports from now on; format is unwatched before it is closed.
    void watch(const AVFormatContext* format);
    void unwatch();
    // True when errors were reported since the last call.
    bool takeNew();

private:
    const AVFormatContext* m_pFormat = nullptr;
    std::atomic<int> m_nReported{0};
    int m_nTaken = 0;
};

} // namespace ZADovuzIdida
