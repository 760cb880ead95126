// The copy of a run's other files: a large file copied whole and flushed, against cp and sync; and how soon a stop
// halfway through ends the copy, and what it leaves.
#include "BenchTools.h"

#include <core/FileCopy.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// Takes the values by copy and sorts them, returning the middle one; with three runs, {3, 1, 2}
// sorts to {1, 2, 3} and index 1 gives 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Files left in folder.
int filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double gigabytes = Bench::lengthArgument(argc, argv, 4.0);
    const int repeats = 3;
    // The work folder goes under the second argument if one is given, else under the current
    // directory, and QTemporaryDir removes it when main returns.
    QTemporaryDir dir(argc > 2 ? QString(argv[2]) + "/bench_copy-XXXXXX" : QDir::currentPath() + "/bench_copy-XXXXXX");
    const QString source = dir.filePath("source.bin");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return 1;
        }
        // One 1 MiB block is refilled per step and seeded by its megabyte index, so the source is
        // random yet the same on every run; 4.0 GB gives 4096 blocks.
        QByteArray block(1 << 20, '\0');
        for (qint64 written = 0; written < qint64(gigabytes * (1 << 30)); written += block.size()) {
            QRandomGenerator(quint32(written >> 20))
                .fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            file.write(block);
        }
    }
    std::vector<double> copies;
    std::vector<double> references;
    std::vector<double> stops;
    int nLeft = 0;
    for (int n = 0; n < repeats; ++n) {
        const QString whole = dir.filePath(QString("whole%1").arg(n));
        QDir().mkpath(whole);
        QElapsedTimer timer;
        timer.start();
        QString reason;
        // An empty result means the copy failed, with reason filled in.
        if (FileCopy::copy(source, whole, "copy", ".bin", &reason).isEmpty()) {
            std::fprintf(stderr, "copy failed: %s\n", qPrintable(reason));
            return 1;
        }
        copies.push_back(timer.nsecsElapsed() / 1e9);
        QDir(whole).removeRecursively();

        const QString copied = dir.filePath(QString("cp%1.bin").arg(n));
        // sync -d on the cp copy makes the reference include the flush that the timed copy above
        // also pays.
        references.push_back(Bench::timeTool("cp", {source, copied}) + Bench::timeTool("sync", {"-d", copied}));
        QFile::remove(copied);

        const QString stopped = dir.filePath(QString("stopped%1").arg(n));
        QDir().mkpath(stopped);
        std::atomic<bool> bStop{false};
        std::thread copy([&] { FileCopy::copy(source, stopped, "copy", ".bin", &reason, &bStop); });
        // Sleeps half the last whole copy's time, so the stop lands about midway; an 8 s copy
        // gives 4000 ms.
        QThread::msleep(ulong(copies.back() * 500));
        // Only the time from raising the flag to the thread's end is measured.
        timer.restart();
        bStop = true;
        copy.join();
        stops.push_back(timer.nsecsElapsed() / 1e9);
        // Whatever the stopped copy left is summed over all repeats.
        nLeft += filesIn(stopped);
        QDir(stopped).removeRecursively();
    }
    std::printf("%.1f GB, medians of %d: copy and flush %.2f s, cp and sync -d %.2f s; a stop halfway ends the copy "
                "in %.3f s (slowest %.3f s), files left %d\n",
                gigabytes, repeats, median(copies), median(references), median(stops),
                *std::max_element(stops.begin(), stops.end()), nLeft);
    return 0;
}
