// Writing speed and memory of WaveOutput (an hour of 48 kHz stereo by default) against sox writing the same file.
#include "BenchTools.h"

#include <ZADovuzIdida/_VozIdavi/Output/WaveOutput.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <vector>

namespace {

// ru_maxrss is the process's high-water mark in kilobytes on Linux, so a later reading is never
// below an earlier one; "after" shows the most memory the writing ever needed.
long peakResidentKb()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = Bench::lengthArgument(argc, argv, 3600);
    // The second argument is the bit depth, 16 when absent; text that is not a number gives 0.
    const int bits = argc > 2 ? QString(argv[2]).toInt() : 16;
    const int rate = 48000;
    const int channels = 2;
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.wav");

    // The batch worker's block: 32000 samples of all channels together.
    std::vector<float> block(32000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(0.5 * std::sin(0.0287 * double(i / channels)));
    const long before = peakResidentKb();
    // Values of all channels together: 3600 s × 48000 × 2 = 345,600,000, which is exactly 10,800
    // blocks of 32000.
    const qint64 totalSamples = qint64(seconds * rate) * channels;
    QElapsedTimer timer;
    timer.start();
    {
        // The scope ends before the timer is read, so the destructor's work is timed along with
        // the writes and close.
        ZADovuzIdida::WaveOutput output(QFile::encodeName(ours).constData(),
                                        ZADovuzIdida::Settings(rate, channels, 1, short(bits)), QString(),
                                        MTools::Handle<ZADovuzIdida::EBUInfo>(), true);
        for (qint64 done = 0; done < totalSamples; done += qint64(block.size())) {
            // Only the last block can be short: 0.5 s is 48,000 values, written as one full block
            // and then 16,000.
            const int count = int(std::min<qint64>(qint64(block.size()), totalSamples - done));
            if (!output.write(block.data(), count)) {
                std::fprintf(stderr, "write failed: %s\n", qPrintable(output.errorString()));
                return 1;
            }
        }
        if (!output.close()) {
            std::fprintf(stderr, "close failed: %s\n", qPrintable(output.errorString()));
            return 1;
        }
    }
    // The sine block was filled before the timer started, so this counts only the writing, while
    // sox below computes its sine as it writes.
    const double oursSeconds = timer.nsecsElapsed() / 1e9;
    const double megabytes = QFileInfo(ours).size() / 1e6;
    const long after = peakResidentKb();
    // Removed before sox runs, so the two large files are never on disk together.
    QFile::remove(ours);

    const QString reference = dir.filePath("sox.wav");
    // The sox file has the same length, rate, channels and bits, holding a 440 Hz sine at the same
    // 0.5 volume.
    const double soxSeconds = Bench::timeTool("sox", {"-R", "-n", "-r", QString::number(rate), "-c",
                                                      QString::number(channels), "-b", QString::number(bits), reference,
                                                      "synth", QString::number(seconds), "sine", "440", "vol", "0.5"});
    const double soxMegabytes = QFileInfo(reference).size() / 1e6;

    std::printf("%.0f s of %d Hz, %d channels, %d bits\n", seconds, rate, channels, bits);
    std::printf("WaveOutput: %8.1f MB in %6.2f s = %7.1f MB/s; peak memory %ld kB before, %ld kB after\n", megabytes,
                oursSeconds, megabytes / oursSeconds, before, after);
    std::printf("sox:        %8.1f MB in %6.2f s = %7.1f MB/s\n", soxMegabytes, soxSeconds, soxMegabytes / soxSeconds);
    return 0;
}
