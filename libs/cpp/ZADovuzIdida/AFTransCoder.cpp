/*
 * Runs the afconvert tool to encode a file to M4A and blocks until it exits. Tool arguments come
 * from the coder's settings. While the tool runs, its one-byte messages on standard output lend
 * cores and take them back, record where its encode is, and carry peak values as text. After the
 * run, the exit status and code set the error text, the peaks and the encode file, and a working
 * file the tool made is removed when it finished nothing. LameTransCoder starts one fixed lame
 * command through bash, detached, and reverse_string reverses a C string in place.
 */
#include "AFTransCoder.h"

#include "CoreLender.h"
#include "ProcessGroups.h"
#include "TiedProcess.h"

#include <VUVararer/App.h>
#include <afconvert/DecodedPeak.h>
#include <afconvert/EncodeParts.h>
#include <afconvert/WorkingFile.h>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace ZADovuzIdida {

AFTransCoder::AFTransCoder(QObject* parent) : QObject(parent) {}

void AFTransCoder::setQuality(const int& quality) { m_nQuality = quality; }

void AFTransCoder::setBitrate(const int& bitrate) { m_nBitrate = bitrate; }

QString AFTransCoder::format() const { return "m4af"; }

QString AFTransCoder::formatDescription() const { return "Apple MPEG-4 Audio"; }

QStringList AFTransCoder::extensions() const { return {"m4a", "m4r"}; }

QStringList AFTransCoder::dataFormats() const
{
    return {"aac ", "aace", "aacf", "aacg", "aach", "aacl", "aacp", "ac-3", "alac", "ec-3", "paac", "pac3", "pec3"};
}

void AFTransCoder::convert(const QString& input, const QString& output)
{
    // The first data format is "aac "; its trailing space is trimmed in the arguments but kept in
    // the logged command.
    const QString dataFormat = dataFormats().first();
    QStringList arguments{input,
                          "-o",
                          output,
                          "-q",
                          QString::number(m_nQuality),
                          "-b",
                          QString::number(m_nBitrate),
                          "-f",
                          format(),
                          "-d",
                          dataFormat.trimmed()};
    // command only feeds the debug log; the process is started with the arguments list, so the
    // quoting here has no effect on the run.
    QString command = "afconvert \"" + input + "\" -o \"" + output + "\" -q " + QString::number(m_nQuality) + " -b " +
                      QString::number(m_nBitrate) + " -f " + format() + " -d " + dataFormat;
    if (m_fGain != 1.0f) {
        // The gain factor becomes decibels as 20·log10, with three decimals; e.g. 2.0 gives
        // "6.021" and 0.5 gives "-6.021".
        const QString decibels = QString::number(20.0 * std::log10(double(m_fGain)), 'f', 3);
        arguments << "--gain" << decibels;
        command += " --gain " + decibels;
    }
    const int nParts = std::min(m_nParts, EncodeParts::kMaxParts);
    // Lending needs both more than one part and a lender; parts alone run all stretches at once.
    const bool bLending = nParts > 1 && m_pLender;
    if (nParts > 1) {
        arguments << "--parts" << QString::number(nParts);
        command += " --parts " + QString::number(nParts);
    }
    if (bLending) {
        arguments << "--lend";
        command += " --lend";
    }
    if (m_bMeasurePeak) {
        arguments << "--peak";
        command += " --peak";
    }
    if (m_fStopAbove > 0.0f) {
        // The same conversion with four decimals; e.g. a level of 0.5 gives "-6.0206".
        const QString decibels = QString::number(20.0 * std::log10(double(m_fStopAbove)), 'f', 4);
        arguments << "--stop-above" << decibels;
        command += " --stop-above " + decibels;
    }
    if (m_bKeepWorkingName) {
        arguments << "--keep-working";
        command += " --keep-working";
    }
    qDebug().noquote() << "COMMAND: " + command;

    // The installed program's private helper comes first, then the tool beside a build-tree program, then the
    // search path.
    const QString strAppDir = QCoreApplication::applicationDirPath();
    QString program = QStandardPaths::findExecutable(
        "afconvert", {strAppDir + QStringLiteral("/" ZADOVUZIDIDA_HELPER_DIR), strAppDir});
    if (program.isEmpty())
        program = "afconvert";
    // The encoder ends with the program: no untagged result appears after the program is gone.
    TiedProcess process;
    // The tool tells on its standard output when its working file is made, and asks for cores and gives them back;
    // they are lent on its standard input. At its end it tells where its encode is, and may tell its result's peak,
    // as text up to a newline.
    bool bMadeWorkingFile = false;
    int nWanted = 0;
    int nLent = 0;
    // The kind of peak being read (DecodedPeak.h), or 0.
    char peakKind = 0;
    QByteArray peakText;
    // These results are reset before each run so values from an earlier convert do not carry over.
    m_fDecodedPeak = -1.0f;
    m_fPassedPeak = -1.0f;
    m_strEncodeFile.clear();
    m_bEncodeFlushed = false;
    const QString working = output + QLatin1String(WorkingFile::kSuffix);
    const auto readMessages = [&] {
        for (const char message : process.readAllStandardOutput()) {
            // While a peak is being read, every byte up to the newline is peak text; at the
            // newline it is parsed and the read ends.
            if (peakKind != 0 && message != '\n') {
                peakText += message;
            } else if (peakKind != 0) {
                float peak = 0.0f;
                const char* const pEnd = peakText.constData() + peakText.size();
                const std::from_chars_result parsed = std::from_chars(peakText.constData(), pEnd, peak);
                // The peak counts only if from_chars used the whole text and the value is not
                // negative; otherwise the text is dropped and the peak stays -1.
                if (parsed.ec == std::errc() && parsed.ptr == pEnd && peak >= 0.0f)
                    (peakKind == DecodedPeak::kPeak ? m_fDecodedPeak : m_fPassedPeak) = peak;
                peakKind = 0;
            } else if (message == DecodedPeak::kPeak || message == DecodedPeak::kPassed) {
                peakKind = message;
                peakText.clear();
            } else if (message == WorkingFile::kFlushedAsWorking || message == WorkingFile::kNotFlushedAsWorking) {
                m_strEncodeFile = working;
                m_bEncodeFlushed = message == WorkingFile::kFlushedAsWorking;
            } else if (message == WorkingFile::kFlushedAsOutput || message == WorkingFile::kNotFlushedAsOutput) {
                m_strEncodeFile = output;
                m_bEncodeFlushed = message == WorkingFile::kFlushedAsOutput;
            } else if (message == WorkingFile::kMade) {
                bMadeWorkingFile = true;
            } else if (message == EncodeParts::kWantCore) {
                ++nWanted;
            } else if (message == EncodeParts::kReturnCore && nLent > 0) {
                --nLent;
                m_pLender->giveBack(1);
            }
        }
    };
    const auto lendCores = [&] {
        readMessages();
        // Lends one core for each pending want until the lender refuses, writing one kLendCore
        // byte for each; wants left over wait for the next callback.
        for (; nWanted > 0 && m_pLender->lend(); --nWanted, ++nLent)
            process.write(&EncodeParts::kLendCore, 1);
    };
    // The lending callback is handed to run only when lending; otherwise an empty function is
    // passed.
    const bool bRan = process.run(program, arguments, m_pGroups, bLending ? lendCores : std::function<void()>());
    // This last read takes messages left after the tool exited; wants seen now are not served.
    readMessages();
    // Cores still out when the tool exits go back to the lender here.
    if (nLent > 0)
        m_pLender->giveBack(nLent);
    m_strErrorText.clear();
    m_bWorkingNameTaken = false;
    // Success needs the tool to have run, exited normally and returned code 0.
    const bool bSucceeded = bRan && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!bSucceeded)
        m_fDecodedPeak = -1.0f;
    // The passed peak is kept only after a normal exit with kPassedExit, the code for an encode
    // that stopped above the level.
    if (bSucceeded || process.exitStatus() != QProcess::NormalExit || process.exitCode() != DecodedPeak::kPassedExit)
        m_fPassedPeak = -1.0f;
    // A tool that was ended, was killed or crashed may leave its working file, also after it told where its encode
    // is; a file it did not make stays, and so does a finished encode.
    if (!bRan || process.exitStatus() != QProcess::NormalExit)
        m_strEncodeFile.clear();
    // The working file is removed only after a failed run, only if the tool said it made it, and
    // only if no encode location remains.
    if (!bSucceeded && bMadeWorkingFile && m_strEncodeFile.isEmpty())
        QFile::remove(working);
    // The error is chosen in order: groups ended, tool not started, crash, then non-zero exit
    // code.
    if (!bSucceeded && m_pGroups && m_pGroups->isEnded()) {
        m_strErrorText = QCoreApplication::translate("AFTransCoder", "afconvert was ended");
    } else if (process.error() == QProcess::FailedToStart) {
        m_strErrorText = QCoreApplication::translate("AFTransCoder", "afconvert can not be started");
    } else if (process.exitStatus() != QProcess::NormalExit) {
        m_strErrorText = QCoreApplication::translate("AFTransCoder", "afconvert crashed");
    } else if (process.exitCode() != 0) {
        m_bWorkingNameTaken = process.exitCode() == WorkingFile::kNameTakenExit;
        // Only the last line of the trimmed standard error is kept; e.g. "note\nbad input\n" gives
        // "bad input".
        const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section('\n', -1);
        m_strErrorText =
            message.isEmpty()
                ? QCoreApplication::translate("AFTransCoder", "afconvert ended with code %1").arg(process.exitCode())
                : message;
    }
    if (!m_strErrorText.isEmpty())
        qDebug() << "afconvert:" << m_strErrorText;
    qDebug() << "!!!END";
}

LameTransCoder::LameTransCoder(QObject* parent) : QObject(parent) {}

void LameTransCoder::start()
{
    QString directory;
    if (VUVararer::App* app = VUVararer::App::theApp())
        directory = app->supportDirectory(true);
    // Spaces are escaped because the directory is spliced into a command that bash parses.
    directory.replace(" ", "\\ ");
    const QString command =
        "/usr/bin/lame --ti ~/Desktop/cover.jpg -b 8 --cbr ~/Movies/test.wav " + directory + "test.mp3";
    qDebug().noquote() << "Command:" << command;
    QProcess::startDetached("/bin/bash", {"-c", command});
    qDebug() << "!!!END";
}

char* reverse_string(char* s)
{
    if (!s)
        return s;
    const size_t length = std::strlen(s);
    // Swaps while two distinct positions remain; e.g. "abcd" swaps 0↔3 and 1↔2 and then stops, and
    // "abc" swaps only 0↔2. Lengths 0 and 1 swap nothing.
    for (size_t i = 0; i + 1 < length - i; ++i)
        std::swap(s[i], s[length - 1 - i]);
    return s;
}

} // namespace ZADovuzIdida
