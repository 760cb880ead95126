// afconvert: encodes an audio file to AAC in an M4A container, writing the target only on success.
#include "AacEncoder.h"
#include "DecodedPeak.h"
#include "Options.h"
#include "Termination.h"
#include "WorkingFile.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes path, a file or a folder, to the disk; errno tells why it could not.
bool flush(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // EINVAL: a file system that keeps nothing to flush for this kind of file.
    const bool bFlushed = fd >= 0 && (fsync(fd) == 0 || errno == EINVAL);
    const int error = errno;
    if (fd >= 0)
        close(fd);
    errno = error;
    return bFlushed;
}

// Writes all of message to standard output, unless that is a terminal.
void tell(const char* message, size_t length)
{
    if (isatty(STDOUT_FILENO))
        return;
    for (size_t done = 0; done < length;) {
        const ssize_t written = write(STDOUT_FILENO, message + done, length - done);
        if (written < 0 && errno != EINTR)
            return;
        done += written > 0 ? size_t(written) : 0;
    }
}

// Makes the finished encode lasting: its data flushed and, unless the caller names it, renamed from partial to
// output and its folder flushed. Tells the caller where it is and whether it is on the disk (WorkingFile.h); 0 when
// it is where asked and on the disk. Otherwise the last line of standard error says why, and the result is
// WorkingFile::kKeptExit.
int keepEncode(const std::string& partial, const Options& options)
{
    std::string kept = partial;
    std::string step;
    int error = 0;
    // A flush that failed is not tried again: a later one may report success although the data never reached the
    // disk.
    bool bFlushed = flush(partial);
    if (!bFlushed) {
        error = errno;
        step = "flush " + partial;
    } else if (!options.keepWorking) {
        if (std::rename(partial.c_str(), options.output.c_str()) != 0) {
            error = errno;
            step = "rename " + partial + " to " + options.output;
        } else {
            kept = options.output;
            bFlushed = flush(folderOf(kept));
            error = errno;
            if (!bFlushed)
                step = "flush the folder of " + kept;
        }
    }
    const bool bNamed = kept == options.output;
    tell(bNamed ? (bFlushed ? &WorkingFile::kFlushedAsOutput : &WorkingFile::kNotFlushedAsOutput)
                : (bFlushed ? &WorkingFile::kFlushedAsWorking : &WorkingFile::kNotFlushedAsWorking),
         1);
    if (step.empty())
        return 0;
    std::fprintf(stderr, "afconvert: cannot %s: %s; the finished encode is kept as %s\n", step.c_str(),
                 std::strerror(error), kept.c_str());
    return WorkingFile::kKeptExit;
}

// Tells the caller a decoded peak after kind (DecodedPeak.h).
void tellPeak(char kind, float peak)
{
    char message[32];
    const int length = std::snprintf(message, sizeof message, "%c%.9g\n", kind, double(peak));
    if (length > 0)
        tell(message, size_t(length));
}

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    // Every part opens and frees encoders and decoders of its own: with a fixed threshold their large buffers go back
    // to the system when freed, where the adaptive one would keep them in the threads' arenas.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "afconvert: %s\n", error.c_str());
        return 1;
    }
    const std::string partial = options.output + WorkingFile::kSuffix;
    // Made here, so that a file found under that name is neither written over nor removed.
    const int created = Termination::createWorkingFile(partial);
    if (created < 0) {
        const bool bTaken = errno == EEXIST;
        std::perror(("afconvert: cannot create " + partial).c_str());
        return bTaken ? WorkingFile::kNameTakenExit : AacEncoder::OutputError;
    }
    close(created);
    tell(&WorkingFile::kMade, 1);
    AacEncoder encoder;
    const AacEncoder::Result result = encoder.run(options, partial, &error);
    // The data reaches the disk before the name, and the name before the tool reports success; a finished encode is
    // never removed.
    const int kept = result == AacEncoder::Success ? keepEncode(partial, options) : 0;
    if (kept != 0)
        return kept;
    if (result != AacEncoder::Success) {
        std::remove(partial.c_str());
        if (result == AacEncoder::PeakPassed)
            tellPeak(DecodedPeak::kPassed, encoder.passedPeak());
        std::fprintf(stderr, "afconvert: %s\n", error.c_str());
        return result;
    }
    // The result's decode has overlapped the flushes.
    const float peak = options.peak ? encoder.decodedPeak() : -1.0f;
    if (peak >= 0.0f)
        tellPeak(DecodedPeak::kPeak, peak);
    return 0;
}
