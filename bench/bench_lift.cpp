// The calibration of the encoder's expected lift (lift/README.md): the engine's intermediates of files at a setting
// with how dense each is near its peak, and the engine's level search over decoded peaks measured against the level.
#include <core/BatchWorker.h>
#include <core/ConversionSettings.h>
#include <core/CoreBudget.h>
#include <core/EncoderLift.h>
#include <core/GeneralOutput.h>
#include <core/PeakDensity.h>
#include <core/PeakSearch.h>
#include <core/TruePeak.h>
#include <VUVararer/App.h>
#include <ZADovuzIdida/NativeAudioDecoder.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Keeps a copy of the intermediate of its first encode, and makes no encode.
class KeepingOutput : public GeneralOutput
{
public:
    KeepingOutput(const QString& target, const QString& kept)
        : GeneralOutput(target, ConversionSettings::targetFormat()), m_strKept(kept)
    {
    }

protected:
    bool encode(const QString& input, const QString&, float, QString* pReason) override
    {
        QFile::remove(m_strKept);
        QFile::copy(input, m_strKept);
        *pReason = "kept";
        return false;
    }

private:
    QString m_strKept;
};

class KeepingWorker : public BatchWorker
{
public:
    explicit KeepingWorker(const QString& kept) : m_strKept(kept) {}

protected:
    GeneralOutput* createOutput(const QString& target) override { return new KeepingOutput(target, m_strKept); }

private:
    QString m_strKept;
};

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// intermediate FOLDER RATE CHANNELS BITRATE QUALITY FILE...: each file's intermediate as FOLDER/NAME.wav, and a line of
// its name, frames, the parts its encodes are cut in, its true peak in dBFS, how far its loudest tenth lies below it
// and the share of its frames that peak near its peak.
int intermediates(VUVararer::App& app, const QStringList& args)
{
    const QString folder = args[0];
    app.setSettingsValue(ConversionSettings::KeyNormalizationActive, true);
    app.setSettingsValue(ConversionSettings::KeySampleRate, args[1].toInt());
    app.setSettingsValue(ConversionSettings::KeyChanels, args[2].toInt());
    app.setSettingsValue(ConversionSettings::KeyBitRate, args[3].toInt());
    app.setSettingsValue(ConversionSettings::KeyQuality, args[4].toInt());
    const ZADovuzIdida::MAudioFormat format = ConversionSettings::targetFormat();
    const CoreBudget cores(QThread::idealThreadCount());
    QTemporaryDir work;
    for (const QString& source : args.mid(5)) {
        const QString name = QFileInfo(source).completeBaseName();
        const QString kept = folder + "/" + name + ".wav";
        KeepingWorker worker(kept);
        worker.setSettings(format);
        worker.convert(source, work.filePath(name + ".wav"));
        // The intermediate measured as the first pass measures its source.
        ZADovuzIdida::NativeAudioDecoder decoder;
        decoder.setFile(kept, format.sampleRate, format.bitsPerSample, format.channels);
        TruePeak truePeak(format.channels, GeneralOutput::encodedBandwidth(format) / std::max(format.sampleRate, 1));
        PeakDensity density(format.channels);
        std::vector<float> buffer(BatchWorker::BlockSize);
        long long values = 0;
        for (int n = decoder.read(buffer.data(), BatchWorker::BlockSize); n > 0;
             n = decoder.read(buffer.data(), BatchWorker::BlockSize)) {
            truePeak.add(buffer.data(), n);
            density.add(buffer.data(), n);
            values += n;
        }
        decoder.finish();
        truePeak.finish();
        density.finish();
        const double level = 20.0 * std::log10(truePeak.peak());
        const long long frames = values / std::max(format.channels, 1);
        std::printf("%s\t%lld\t%d\t%.4f\t%.4f\t%.4f\n", qPrintable(name), frames,
                    cores.encodeParts(frames, format.sampleRate, format.bitRate, format.channels), level,
                    density.loudestTenth() - level, density.nearPeakShare());
        std::fflush(stdout);
    }
    return 0;
}

// search BITRATE SECONDS ROWS SHARE TENTH SLOPE < CURVES: the engine's search over each curve (columns as in
// tests/app/peak_curves.tsv), its first encode aimed by the calibration given (ROWS as "rate:sparse:dense,..."), at a
// limit of full scale; a line of each curve's encodes and kept decoded peak, then the encodes a file, the results in
// the window and those more than 2 dB below it.
int search(const QStringList& args)
{
    EncoderLift::Calibration calibration{{}, args[3].toDouble(), args[4].toDouble(), args[5].toDouble()};
    for (const QString& row : args[2].split(','))
        calibration.rows.push_back(
            {row.section(':', 0, 0).toDouble(), row.section(':', 1, 1).toDouble(), row.section(':', 2, 2).toDouble()});
    QTextStream in(stdin);
    int nFiles = 0, nEncodes = 0, nInWindow = 0, nFarBelow = 0;
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        const QStringList columns = line.split('\t');
        if (line.startsWith('#') || columns.size() != 4)
            continue;
        std::vector<std::pair<double, double>> points;
        for (const QString& pair : columns[3].split(' '))
            points.emplace_back(pair.section(':', 0, 0).toDouble(), pair.section(':', 1, 1).toDouble());
        // The nearest point's peak, moved by as much as the level lies beyond the curve's ends.
        const auto at = [&points](double level) {
            const auto nearest = std::min_element(points.begin(), points.end(), [level](const auto& a, const auto& b) {
                return std::fabs(a.first - level) < std::fabs(b.first - level);
            });
            const double step = std::fabs(points[0].first - points[1].first);
            return std::fabs(nearest->first - level) <= step / 2 ? nearest->second
                                                                 : nearest->second + level - nearest->first;
        };
        const double lift =
            EncoderLift::expected(columns[1].toDouble(), columns[2].toDouble(), args[0].toDouble(), calibration);
        const double first = 20.0 * std::log10(GeneralOutput::headroom(lift));
        PeakSearch peaks(1.0f, float(std::pow(10.0, (points.front().first - first) / 20.0)), args[1].toDouble());
        std::vector<double> decoded;
        for (float gain = peaks.nextGain(); gain > 0.0f; gain = peaks.nextGain()) {
            decoded.push_back(at(first + 20.0 * std::log10(gain)));
            peaks.addPeak(float(std::pow(10.0, decoded.back() / 20.0)));
        }
        const double kept = peaks.best() >= 0 ? decoded[size_t(peaks.best())] : NAN;
        std::printf("%s\t%zu\t%.2f\n", qPrintable(columns[0]), decoded.size(), kept);
        ++nFiles;
        nEncodes += int(decoded.size());
        nInWindow += kept <= 0.0 && kept >= -1.0;
        nFarBelow += kept < -2.0;
    }
    std::printf("all\t%.3f\t%d of %d in the window, %d more than 2 dB below\n", double(nEncodes) / std::max(nFiles, 1),
                nInWindow, nFiles, nFarBelow);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VUVararer::App app(argc, argv);
    qInstallMessageHandler(dropMessages);
    const QStringList args = app.arguments().mid(2);
    const QString command = argc > 1 ? argv[1] : "";
    if (command == "intermediate" && args.size() >= 6)
        return intermediates(app, args);
    if (command == "search" && args.size() == 6)
        return search(args);
    std::fprintf(stderr, "usage: bench_lift intermediate FOLDER RATE CHANNELS BITRATE QUALITY FILE...\n"
                         "       bench_lift search BITRATE_A_CHANNEL SECONDS RATE:SPARSE:DENSE,... SHARE TENTH SLOPE "
                         "< CURVES\n");
    return 2;
}
