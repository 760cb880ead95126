#include "SourceContent.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t BlockBytes = size_t(1) << 20;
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

// Reads into block until it is full or the file ends: the bytes read, -1 where reading fails.
ssize_t fill(int fd, std::vector<unsigned char>& block)
{
    size_t filled = 0;
    while (filled < block.size()) {
        const ssize_t n = ::read(fd, block.data() + filled, block.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? -1 : ssize_t(filled);
        filled += size_t(n);
    }
    return ssize_t(filled);
}

} // namespace

SourceContent SourceContent::of(const QString& path)
{
    SourceContent content;
    // Opened without waiting for a pipe's writer, and read only where it is a plain file: a pipe or device holds no
    // content that stays.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return content;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fcntl(fd, F_SETFL, 0) == 0)
        content.read(fd);
    ::close(fd);
    return content;
}

void SourceContent::read(int fd)
{
    std::array<quint64, 4> lanes{Multiplier, WordMultiplier, 0, ~Multiplier};
    std::vector<unsigned char> block(BlockBytes);
    qint64 nSize = 0;
    for (ssize_t n = ssize_t(BlockBytes); n == ssize_t(BlockBytes);) {
        n = fill(fd, block);
        if (n < 0)
            return;
        // The last stripe is padded with zeros; the size tells those from the file's own.
        const size_t padded = (size_t(n) + StripeBytes - 1) / StripeBytes * StripeBytes;
        std::fill(block.begin() + n, block.begin() + ssize_t(padded), 0);
        addStripes(lanes, block.data(), padded);
        nSize += n;
    }
    m_bKnown = true;
    m_nSize = nSize;
    m_aLanes = lanes;
}

bool SourceContent::operator==(const SourceContent& other) const
{
    return m_bKnown == other.m_bKnown && m_nSize == other.m_nSize && m_aLanes == other.m_aLanes;
}
