#pragma once
// Reads a file for FFmpeg as its own file input does (the same opening, buffer, seeks, size and end), and notes in a
// PassReads what each read of a regular file returns, by whole aligned blocks, and why a read failed.

#include "PassReads.h"

#include <QString>

#include <array>
#include <memory>

#include <sys/types.h>

struct AVDictionary;
struct AVFormatContext;
struct AVInputFormat;
struct AVIOContext;

namespace ZADovuzIdida {

class DigestingReader
{
public:
    // As avformat_open_input on path with demuxer and *ppOptions into *ppFormat, reading through a reader kept in
    // *ppReader, which must outlive the format context. Where no file has the path, that is noted in pReads.
    static int openInput(const QString& path, const AVInputFormat* demuxer, AVDictionary** ppOptions,
                         std::shared_ptr<PassReads> pReads, std::unique_ptr<DigestingReader>* ppReader,
                         AVFormatContext** ppFormat);
    // Notes the size the file shows, then closes it.
    ~DigestingReader();
    DigestingReader(const DigestingReader&) = delete;
    DigestingReader& operator=(const DigestingReader&) = delete;

private:
    static constexpr qint64 BlockBytes = PassReads::BlockBytes;
    using Block = std::array<unsigned char, size_t(BlockBytes)>;

    explicit DigestingReader(std::shared_ptr<PassReads> pReads) : m_pReads(std::move(pReads)) {}
    int open(const QString& path);
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seekPacket(void* opaque, int64_t offset, int whence);
    int read(uint8_t* buffer, int size);
    int64_t seek(int64_t offset, int whence);
    // The size the file shows now, noted; an FFmpeg error code where fstat fails.
    int64_t fileSize();
    // Reads count bytes at offset into bytes, fewer only where the file ends; -1 with errno where reading fails.
    ssize_t readAt(qint64 offset, unsigned char* bytes, size_t count);
    // Notes the blocks read from block index on: got bytes, whole blocks but where the file ended.
    void noteBlocks(qint64 index, const unsigned char* bytes, size_t got);

    std::shared_ptr<PassReads> m_pReads;
    int m_fd = -1;
    bool m_bRegular = false;
    bool m_bPipe = false;
    AVIOContext* m_pContext = nullptr;
    // Where FFmpeg reads next, and where the file's offset stands.
    qint64 m_nPosition = 0;
    qint64 m_nFileOffset = 0;
    // The block a read began inside of and went on past.
    Block m_head{};
    // The block a read ended inside of, or the file did; a read that goes on from inside it takes its bytes as they
    // were read. Its index is -1 where there is none.
    Block m_tail{};
    qint64 m_nTailIndex = -1;
    size_t m_nTailBytes = 0;
};

} // namespace ZADovuzIdida
