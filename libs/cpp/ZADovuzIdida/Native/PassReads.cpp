#include "PassReads.h"

#include <algorithm>
#include <cstring>

namespace ZADovuzIdida {

namespace {

// Each stripe gives one 64-bit word to each lane.
constexpr size_t StripeBytes = 32;
constexpr quint64 Multiplier = 0x9E3779B185EBCA87ull;
constexpr quint64 WordMultiplier = 0xC2B2AE3D27D4EB4Full;

quint64 rotateLeft(quint64 value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// Four lanes of multiply and rotate, each over every fourth word: several gigabytes a second. A step maps distinct
// words, and distinct lane values, to distinct lane values: bytes that differ in one word always end in other lanes.
void addStripes(std::array<quint64, 4>& lanes, const unsigned char* bytes, size_t count)
{
    for (size_t at = 0; at < count; at += StripeBytes) {
        for (size_t lane = 0; lane < lanes.size(); ++lane) {
            quint64 word;
            std::memcpy(&word, bytes + at + lane * sizeof(word), sizeof(word));
            lanes[lane] = rotateLeft(lanes[lane] + word * WordMultiplier, 31) * Multiplier;
        }
    }
}

// The lanes and the count folded into one word, never 0.
quint64 digest(const unsigned char* bytes, size_t count)
{
    std::array<quint64, 4> lanes{Multiplier, WordMultiplier, 0, ~Multiplier};
    const size_t whole = count / StripeBytes * StripeBytes;
    addStripes(lanes, bytes, whole);
    // The last stripe is padded with zeros; the count tells those from the file's own.
    if (whole < count) {
        unsigned char last[StripeBytes] = {};
        std::memcpy(last, bytes + whole, count - whole);
        addStripes(lanes, last, StripeBytes);
    }
    quint64 folded = quint64(count) * Multiplier;
    for (const quint64 lane : lanes)
        folded = rotateLeft(folded ^ (lane * WordMultiplier), 29) * Multiplier;
    folded ^= folded >> 32;
    return folded != 0 ? folded : 1;
}

} // namespace

void PassReads::noteBlock(qint64 index, const unsigned char* bytes, size_t count)
{
    const quint64 value = digest(bytes, count);
    const size_t nChunk = size_t(index) / ChunkBlocks;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nChunk >= m_vecChunks.size())
        m_vecChunks.resize(nChunk + 1);
    if (!m_vecChunks[nChunk])
        m_vecChunks[nChunk] = std::make_unique<Chunk>();
    quint64& slot = (*m_vecChunks[nChunk])[size_t(index) % ChunkBlocks];
    if (slot == 0)
        slot = value;
    else if (slot != value)
        m_bChangedWithin = true;
}

void PassReads::noteSize(qint64 size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nSize < 0)
        m_nSize = size;
    else if (size != m_nSize)
        m_bChangedWithin = true;
}

void PassReads::noteMissing()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bMissing = true;
}

void PassReads::noteReadFailure(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nReadFailure == 0)
        m_nReadFailure = status;
}

int PassReads::readFailure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nReadFailure;
}

bool PassReads::changedWithin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bChangedWithin;
}

bool PassReads::changedSince(const PassReads& before) const
{
    std::scoped_lock lock(m_mutex, before.m_mutex);
    if ((m_nSize >= 0 && before.m_nSize >= 0 && m_nSize != before.m_nSize) || (m_bMissing && before.m_nSize >= 0) ||
        (before.m_bMissing && m_nSize >= 0))
        return true;
    const size_t nChunks = std::min(m_vecChunks.size(), before.m_vecChunks.size());
    for (size_t i = 0; i < nChunks; ++i) {
        if (!m_vecChunks[i] || !before.m_vecChunks[i])
            continue;
        const Chunk& now = *m_vecChunks[i];
        const Chunk& then = *before.m_vecChunks[i];
        for (size_t block = 0; block < ChunkBlocks; ++block) {
            if (now[block] != 0 && then[block] != 0 && now[block] != then[block])
                return true;
        }
    }
    return false;
}

} // namespace ZADovuzIdida
