/*
 * Runs each stretch's encode on a worker thread and writes the packets to the output in stretch
 * order. Workers take stretch indices from m_nNext under m_mutex. Each packet goes through take():
 * it is written straight out when its stretch is m_nHead, and spooled to a file otherwise. When a
 * stretch ends, advance() moves m_nHead past every ended stretch and writes out the spool of each
 * new head. With lend, run's thread trades cores over standard input and output, and a pipe wakes
 * it each time a worker ends.
 */
#include "PartScheduler.h"

#include "EncodeParts.h"
#include "Termination.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

void tell(char message)
{
    // Retries only when a signal interrupts the write; any other failure drops the byte.
    while (::write(STDOUT_FILENO, &message, 1) < 0 && errno == EINTR) {
    }
}

// One packet in a spool file, followed by its data.
struct SpooledPacket
{
    int64_t pts;
    int64_t dts;
    int64_t duration;
    int32_t flags;
    int32_t size;
};

// Falls back to EIO so that a failure that leaves errno at 0 still gives a negative code.
int ioError() { return AVERROR(errno ? errno : EIO); }

// A spool file in the folder of pattern, a path ending in XXXXXX: one without a name, which goes with the tool however
// the tool ends; where the folder's drive has none, one made from pattern and unlinked at once, which only a kill
// in between leaves. Its descriptor, or -1 with errno set.
int openSpool(const std::string& pattern)
{
    // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the current folder is used;
    // "out/aXXXXXX" gives 4 and the folder "out/".
    const size_t nameStart = pattern.rfind('/') + 1;
    const std::string folder = nameStart == 0 ? "." : pattern.substr(0, nameStart);
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A drive without unnamed files refuses them; a kernel without them takes the folder for a file to open.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    std::string path = pattern;
    return Termination::holdingName([&path] {
        // mkostemp fills in the XXXXXX of path in place; the unlink leaves the file reachable only
        // through its descriptor.
        const int named = mkostemp(&path[0], O_CLOEXEC);
        if (named >= 0)
            unlink(path.c_str());
        return named;
    });
}

} // namespace

PartScheduler::PartScheduler(MakeEncoder makeEncoder, Write write, bool lend, std::string spoolPattern)
    : m_makeEncoder(std::move(makeEncoder)), m_write(std::move(write)), m_bLend(lend),
      m_strSpoolPattern(std::move(spoolPattern))
{
}

PartScheduler::~PartScheduler()
{
    // Workers are joined first, so no thread still touches a spool or the pipe while they are
    // closed.
    for (std::thread& worker : m_vecWorkers)
        worker.join();
    for (const Part& part : m_vecParts) {
        if (part.pSpool)
            std::fclose(part.pSpool);
    }
    for (const int fd : m_ended) {
        if (fd >= 0)
            close(fd);
    }
}

int PartScheduler::run(const std::vector<Stretch>& stretches)
{
    for (const Stretch& stretch : stretches)
        m_vecParts.push_back(Part{stretch});
    // Lowered by a stretch that ends with AVERROR_EXIT; addWorker and work() start nothing at or
    // past it.
    m_nRunTo = m_vecParts.size();
    if (m_bLend && pipe2(m_ended, O_CLOEXEC) != 0)
        return AVERROR(errno);
    int rc = 0;
    // Without lend, each addWorker call starts a thread on the next index, so every stretch gets a
    // thread at once.
    if (m_bLend)
        rc = lendLoop();
    else
        while (addWorker()) {
        }
    for (std::thread& worker : m_vecWorkers)
        worker.join();
    m_vecWorkers.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A lend-loop error comes first, then the first worker error, then an early end.
    return rc < 0 ? rc : m_nResult < 0 ? m_nResult : m_bExited ? AVERROR_EXIT : 0;
}

bool PartScheduler::addWorker()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nResult < 0 || m_nNext >= m_nRunTo)
        return false;
    const size_t index = m_nNext++;
    m_vecWorkers.emplace_back([this, index] { work(index); });
    return true;
}

void PartScheduler::work(size_t index)
{
    for (;;) {
        const int rc = encode(index);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecParts[index].bEnded = true;
        if (rc == AVERROR_EXIT) {
            m_bExited = true;
            // Stretches already running past index get AVERROR_EXIT from take(); stretches before
            // it keep running unwritten.
            m_nRunTo = std::min(m_nRunTo, index + 1);
        } else if (m_nResult >= 0) {
            // Example: stretch 2 ends while 0 is head, and advance() moves nothing. When 0 ends,
            // head becomes 1 and 1's spool so far is written out; 1 then writes directly.
            m_nResult = rc < 0 ? rc : m_bExited ? 0 : advance();
        }
        if (m_nResult < 0 || m_nNext >= m_nRunTo)
            break;
        index = m_nNext++;
    }
    const char ended = 'e';
    // The pipe exists only with lend; without it m_ended[1] stays -1.
    while (m_ended[1] >= 0 && ::write(m_ended[1], &ended, 1) < 0 && errno == EINTR) {
    }
}

int PartScheduler::encode(size_t index)
{
    std::unique_ptr<PartEncoder> encoder;
    const int rc = m_makeEncoder(index, &encoder);
    return rc < 0 ? rc : encoder->run(m_vecParts[index].stretch, [this, index](AVPacket* packet) {
        return take(index, packet);
    });
}

int PartScheduler::take(size_t index, AVPacket* packet)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nResult < 0)
        return m_nResult;
    // Once the encode has ended early, nothing more is written.
    if (m_bExited)
        return index >= m_nRunTo ? AVERROR_EXIT : 0;
    // The head's packets go straight to the output; the others wait in a spool.
    return index == m_nHead ? m_write(packet) : spool(&m_vecParts[index], packet);
}

int PartScheduler::spool(Part* part, const AVPacket* packet)
{
    if (!part->pSpool) {
        const int fd = openSpool(m_strSpoolPattern);
        if (fd < 0)
            return ioError();
        part->pSpool = fdopen(fd, "w+b");
        if (!part->pSpool) {
            const int rc = ioError();
            close(fd);
            return rc;
        }
    }
    // Written raw and read back by unspool() in the same process, so the layout matches.
    const SpooledPacket header{packet->pts, packet->dts, packet->duration, packet->flags, packet->size};
    if (std::fwrite(&header, sizeof header, 1, part->pSpool) != 1 ||
        std::fwrite(packet->data, 1, size_t(packet->size), part->pSpool) != size_t(packet->size))
        return ioError();
    return 0;
}

int PartScheduler::advance()
{
    while (m_nHead < m_vecParts.size() && m_vecParts[m_nHead].bEnded) {
        if (++m_nHead < m_vecParts.size()) {
            const int rc = unspool(&m_vecParts[m_nHead]);
            if (rc < 0)
                return rc;
        }
    }
    return 0;
}

int PartScheduler::unspool(Part* part)
{
    if (!part->pSpool)
        return 0;
    // Cleared first, so that once this part is head take() never spools for it again; the lock
    // held by the caller keeps take() out meanwhile.
    FILE* const pSpool = part->pSpool;
    part->pSpool = nullptr;
    AVPacket* packet = av_packet_alloc();
    // The file was opened for writing and reading, so it is rewound before reading.
    int rc = !packet ? AVERROR(ENOMEM) : std::fseek(pSpool, 0, SEEK_SET) != 0 ? ioError() : 0;
    SpooledPacket header;
    while (rc >= 0 && std::fread(&header, sizeof header, 1, pSpool) == 1) {
        rc = av_new_packet(packet, header.size);
        // A short read makes the spool invalid, and that packet is not written.
        if (rc >= 0 && std::fread(packet->data, 1, size_t(header.size), pSpool) != size_t(header.size))
            rc = AVERROR_INVALIDDATA;
        packet->pts = header.pts;
        packet->dts = header.dts;
        packet->duration = header.duration;
        packet->flags = header.flags;
        if (rc >= 0)
            rc = m_write(packet);
        av_packet_unref(packet);
    }
    // fread stops on end of file or on error; only an error counts.
    if (rc >= 0 && std::ferror(pSpool))
        rc = ioError();
    av_packet_free(&packet);
    std::fclose(pSpool);
    return rc;
}

int PartScheduler::lendLoop()
{
    // A caller gone away must not end the tool.
    std::signal(SIGPIPE, SIG_IGN);
    const auto waiting = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nResult >= 0 && m_nNext < m_nRunTo;
    };
    // The first worker runs on the tool's own core, which is not lent and never returned.
    int workers = addWorker() ? 1 : 0;
    int lent = 0;
    bool bAsked = false;
    bool bInput = true;
    while (workers > 0) {
        // One core is asked for at a time, while a stretch waits for a worker.
        if (!bAsked && bInput && waiting()) {
            tell(EncodeParts::kWantCore);
            bAsked = true;
        }
        pollfd fds[2] = {{m_ended[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Once standard input has ended, only the pipe is polled.
        const int ready = poll(fds, bInput ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR)
            return AVERROR(errno);
        char message = 0;
        if (ready > 0 && (fds[0].revents & POLLIN) && ::read(m_ended[0], &message, 1) == 1) {
            // A worker found no stretch left: the core it ran on goes back when it was lent.
            --workers;
            if (lent > 0) {
                --lent;
                tell(EncodeParts::kReturnCore);
            }
        }
        if (ready > 0 && bInput && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (::read(STDIN_FILENO, &message, 1) != 1) {
                bInput = false;
            } else if (message == EncodeParts::kLendCore) {
                bAsked = false;
                if (addWorker()) {
                    ++workers;
                    ++lent;
                } else {
                    // A core lent when no stretch is left goes back at once.
                    tell(EncodeParts::kReturnCore);
                }
            }
        }
    }
    return 0;
}
