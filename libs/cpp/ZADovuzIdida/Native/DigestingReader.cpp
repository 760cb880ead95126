/*
 * Opens a file with POSIX calls and serves it to FFmpeg through a custom AVIOContext whose read
 * and seek callbacks land on this reader. Pipes and other non-regular files are read and sought
 * directly on the descriptor. A regular file is read at a position this reader keeps, and each
 * read is split on aligned block boundaries so that every block handed to PassReads is read whole
 * from its start; partial first and last blocks are staged in m_head and m_tail. Read failures
 * other than end of file, a missing path and the file's size go to the shared PassReads.
 */
#include "DigestingReader.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZADovuzIdida {

namespace {

// FFmpeg's own file input reads through a buffer of this size, twice as large for a pipe.
constexpr int BufferBytes = 32768;

} // namespace

int DigestingReader::openInput(const QString& path, const AVInputFormat* demuxer, AVDictionary** ppOptions,
                               std::shared_ptr<PassReads> pReads, std::unique_ptr<DigestingReader>* ppReader,
                               AVFormatContext** ppFormat)
{
    std::unique_ptr<DigestingReader> reader(new DigestingReader(std::move(pReads)));
    int rc = reader->open(path);
    AVFormatContext* format = rc < 0 ? nullptr : avformat_alloc_context();
    if (rc >= 0 && !format)
        rc = AVERROR(ENOMEM);
    if (rc >= 0) {
        format->pb = reader->m_pContext;
        // Frees the format context where it fails; the reader's context stays the reader's.
        rc = avformat_open_input(&format, QFile::encodeName(path).constData(), demuxer, ppOptions);
    }
    *ppFormat = format;
    // The reader is handed out only on success; on failure it is destroyed here, after
    // avformat_open_input has taken care of the format context.
    if (rc >= 0)
        *ppReader = std::move(reader);
    return rc;
}

DigestingReader::~DigestingReader()
{
    // The size is noted again at close, so the file is reported as it stands then, not only as it
    // stood when opened.
    if (m_bRegular)
        fileSize();
    // avio_context_free leaves the I/O buffer alone, so the buffer the context holds now is freed
    // first.
    if (m_pContext)
        av_freep(&m_pContext->buffer);
    avio_context_free(&m_pContext);
    if (m_fd >= 0)
        ::close(m_fd);
}

int DigestingReader::open(const QString& path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            m_pReads->noteMissing();
        return AVERROR(error);
    }
    struct stat info = {};
    if (::fstat(m_fd, &info) == 0) {
        m_bRegular = S_ISREG(info.st_mode);
        m_bPipe = S_ISFIFO(info.st_mode);
    }
    // Pipes get a doubled buffer, while seekable files get the plain one.
    const int bytes = m_bPipe ? 2 * BufferBytes : BufferBytes;
    auto* buffer = static_cast<unsigned char*>(av_malloc(size_t(bytes)));
    m_pContext = buffer ? avio_alloc_context(buffer, bytes, 0, this, &readPacket, nullptr, &seekPacket) : nullptr;
    if (!m_pContext) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // A pipe is marked unseekable so FFmpeg does not try to seek back in it.
    m_pContext->seekable = m_bPipe ? 0 : AVIO_SEEKABLE_NORMAL;
    if (m_bRegular)
        fileSize();
    return 0;
}

int DigestingReader::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<DigestingReader*>(opaque);
    const int rc = reader->read(buffer, size);
    // End of file is the normal end of reading and is not reported as a failure.
    if (rc < 0 && rc != AVERROR_EOF)
        reader->m_pReads->noteReadFailure(rc);
    return rc;
}

int64_t DigestingReader::seekPacket(void* opaque, int64_t offset, int whence)
{
    return static_cast<DigestingReader*>(opaque)->seek(offset, whence);
}

int DigestingReader::read(uint8_t* buffer, int size)
{
    if (!m_bRegular) {
        ssize_t n = -1;
        do
            n = ::read(m_fd, buffer, size_t(std::max(size, 0)));
        while (n < 0 && errno == EINTR);
        return n > 0 ? int(n) : n == 0 ? AVERROR_EOF : AVERROR(errno);
    }
    const qint64 to = m_nPosition + std::max(size, 0);
    qint64 done = 0;
    const auto delivered = [&] {
        m_nPosition += done;
        return done > 0 ? int(done) : AVERROR_EOF;
    };
    // Going on from inside the block the read before ended in: its bytes as they were read then, up to where the
    // file ended in it.
    const qint64 tailStart = m_nTailIndex * BlockBytes;
    // Were blocks 4096 bytes and the tail block 3, a read at 12388 takes its bytes from m_tail at
    // offset 100 without touching the file.
    if (m_nTailIndex >= 0 && m_nPosition >= tailStart && m_nPosition < tailStart + qint64(m_nTailBytes)) {
        const qint64 inside = m_nPosition - tailStart;
        done = std::min(qint64(m_nTailBytes) - inside, to - m_nPosition);
        std::memcpy(buffer, m_tail.data() + inside, size_t(done));
        // A tail shorter than a block means the file ended inside it when it was read, so there is
        // nothing after it to read.
        if (m_nPosition + done == to || m_nTailBytes < size_t(BlockBytes))
            return delivered();
    }
    const qint64 at = m_nPosition + done;
    const qint64 firstBlock = at / BlockBytes;
    const qint64 lastBlock = (to - 1) / BlockBytes;
    // A block the read begins inside of and goes on past, or ends inside of, is read whole into a buffer of its own;
    // those between go straight into buffer.
    const bool bHead = at % BlockBytes != 0 && firstBlock < lastBlock;
    // Were blocks 4096 bytes: for at 100 and to 10000, the head is block 0, block 1 goes straight
    // into buffer, and block 2 is the tail. A read within one block that starts mid-block is
    // staged whole as the tail.
    const bool bTail = at > lastBlock * BlockBytes || to < (lastBlock + 1) * BlockBytes;
    const qint64 wholeFrom = (firstBlock + (bHead ? 1 : 0)) * BlockBytes;
    const qint64 wholeTo = (lastBlock + (bTail ? 0 : 1)) * BlockBytes;
    // The staged tail is forgotten before reading, so a failure below leaves no stale block
    // behind.
    m_nTailIndex = -1;
    if (bHead) {
        const ssize_t got = readAt(firstBlock * BlockBytes, m_head.data(), m_head.size());
        if (got < 0)
            return AVERROR(errno);
        noteBlocks(firstBlock, m_head.data(), size_t(got));
        const qint64 inside = at - firstBlock * BlockBytes;
        const qint64 n = std::max<qint64>(got - inside, 0);
        std::memcpy(buffer + done, m_head.data() + inside, size_t(n));
        done += n;
        // A head block that comes back short means the file ended inside it.
        if (got < BlockBytes)
            return delivered();
    }
    if (wholeTo > wholeFrom) {
        const ssize_t got = readAt(wholeFrom, buffer + done, size_t(wholeTo - wholeFrom));
        if (got < 0)
            return AVERROR(errno);
        noteBlocks(wholeFrom / BlockBytes, buffer + done, size_t(got));
        done += got;
        if (got < wholeTo - wholeFrom)
            return delivered();
    }
    if (bTail) {
        const qint64 start = lastBlock * BlockBytes;
        const ssize_t got = readAt(start, m_tail.data(), m_tail.size());
        if (got < 0)
            return AVERROR(errno);
        noteBlocks(lastBlock, m_tail.data(), size_t(got));
        m_nTailIndex = lastBlock;
        m_nTailBytes = size_t(got);
        // Where the whole read lay in this one block, it starts inside the block, not at the
        // block's start.
        const qint64 inside = std::max(at, start) - start;
        const qint64 n = std::max<qint64>(std::min<qint64>(got, to - start) - inside, 0);
        std::memcpy(buffer + done, m_tail.data() + inside, size_t(n));
        done += n;
    }
    return delivered();
}

int64_t DigestingReader::seek(int64_t offset, int whence)
{
    // AVSEEK_FORCE is only a hint, so it is stripped before whence is compared.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return m_bPipe ? 0 : fileSize();
    if (!m_bRegular) {
        const off_t at = ::lseek(m_fd, off_t(offset), whence);
        return at < 0 ? AVERROR(errno) : at;
    }
    // For a regular file a seek only moves the position; readAt moves the descriptor when a read
    // needs it.
    qint64 target = offset;
    if (whence == SEEK_CUR) {
        target += m_nPosition;
    } else if (whence == SEEK_END) {
        const int64_t size = fileSize();
        if (size < 0)
            return size;
        target += size;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (target < 0)
        return AVERROR(EINVAL);
    m_nPosition = target;
    // The next read after a seek rereads its blocks from the file, not from the staged tail.
    m_nTailIndex = -1;
    return target;
}

int64_t DigestingReader::fileSize()
{
    struct stat info = {};
    if (::fstat(m_fd, &info) != 0)
        return AVERROR(errno);
    if (m_bRegular)
        m_pReads->noteSize(info.st_size);
    return info.st_size;
}

ssize_t DigestingReader::readAt(qint64 offset, unsigned char* bytes, size_t count)
{
    // lseek is skipped when the descriptor already stands at offset, as it does after contiguous
    // reads.
    if (offset != m_nFileOffset) {
        if (::lseek(m_fd, off_t(offset), SEEK_SET) < 0)
            return -1;
        m_nFileOffset = offset;
    }
    size_t filled = 0;
    while (filled < count) {
        const ssize_t n = ::read(m_fd, bytes + filled, count - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // After a failed read the descriptor's offset is unknown, so -1 forces an lseek on the
            // next call.
            m_nFileOffset = -1;
            return -1;
        }
        if (n == 0)
            break;
        filled += size_t(n);
        m_nFileOffset += n;
    }
    return ssize_t(filled);
}

void DigestingReader::noteBlocks(qint64 index, const unsigned char* bytes, size_t got)
{
    // Were blocks 4096 bytes, got = 10000 notes two whole blocks and then 1808 bytes; only the
    // last piece can be short, where the file ended.
    for (size_t at = 0; at < got; at += size_t(BlockBytes), ++index)
        m_pReads->noteBlock(index, bytes + at, std::min(got - at, size_t(BlockBytes)));
}

} // namespace ZADovuzIdida
