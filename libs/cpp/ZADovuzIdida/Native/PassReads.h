#pragma once
// What one pass over a file read of it: a digest of each aligned block read and the size the file showed, shared by
// the readers of the pass, to tell whether the file changed within the pass or since a pass before.

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace ZADovuzIdida {

class PassReads
{
public:
    static constexpr qint64 BlockBytes = 4096;

    // Block index read as count bytes, fewer than BlockBytes only where the file ended in it.
    void noteBlock(qint64 index, const unsigned char* bytes, size_t count);
    // The file's size, as the open file showed it.
    void noteSize(qint64 size);
    // The file could not be opened: no file had the path.
    void noteMissing();
    // A read of the file failed, for the reason the system gave: an FFmpeg status.
    void noteReadFailure(int status);

    // A block read twice held other bytes, or the file showed two sizes.
    bool changedWithin() const;
    // Since before, a pass over the same file: a block both read held other bytes, or the file showed another size
    // or was there in one only. What neither could read tells nothing.
    bool changedSince(const PassReads& before) const;
    // Why the first read that failed did; 0 where none failed.
    int readFailure() const;

private:
    static constexpr size_t ChunkBlocks = 16;
    // Digests of consecutive blocks, 0 where a block was not read.
    using Chunk = std::array<quint64, ChunkBlocks>;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Chunk>> m_vecChunks;
    // The first size shown; -1 until one is.
    qint64 m_nSize = -1;
    bool m_bMissing = false;
    int m_nReadFailure = 0;
    bool m_bChangedWithin = false;
};

} // namespace ZADovuzIdida
