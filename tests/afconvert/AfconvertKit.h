#pragma once
// Helpers of the encoder tool's suites: shell words and jobs side by side, decodes and their error energies.

#include "GroupProcess.h"
#include "Tools.h"

#include <QFile>

#include <cmath>

namespace AfconvertKit {

// sh -c Script sh RATE CHANNELS BITS PARTS UNIT OUT: tones in pink noise, PARTS parts of 4.2 UNIT milliseconds, and
// before each join a quiet stretch and then a long dense one, after which an encoder's slowest state has to settle;
// undithered, as the program writes its wave files.
inline const char* const kSplitScript = R"(set -e
rate=$1; channels=$2; bits=$3; parts=$4; unit=$5; out=$6; t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
part=$((unit * 21 / 5))
s="sox -R -D -n -r $rate -c $channels -b $bits"
$s $t/m.wav synth $(seconds $part) sine 440 sine 660 synth $(seconds $part) pinknoise mix gain -10
$s $t/q.wav synth $(seconds $((unit * 2 / 5))) pinknoise gain -55
$s $t/d.wav synth $(seconds $((unit / 2))) whitenoise synth $(seconds $((unit / 2))) sawtooth mix 110 gain -6
sox $t/m.wav $t/h.wav trim 0 $(seconds $((part - unit * 9 / 10)))
files=""
for k in $(seq 2 $parts); do files="$files $t/h.wav $t/q.wav $t/d.wav"; done
sox $files $t/m.wav "$out"
)";

// A word of a command line for sh.
inline QString quoted(const QString& word) { return "'" + QString(word).replace("'", "'\\''") + "'"; }

inline QString commandLine(const QStringList& words)
{
    QStringList line;
    for (const QString& word : words)
        line << quoted(word);
    return line.join(' ');
}

// sh -c Script sh JOB...: runs the shell command lines side by side, twice as many at once as there are cores. Run
// by a TestKit::GroupProcess: the SIGTERM it gets as the suite ends kills every job, which a shell hears only while
// it waits for a job in the background.
inline const char* const kJobsScript =
    "trap 'kill -KILL 0' TERM; "
    "{ for job; do printf '%s\\0' \"$job\"; done | xargs -0 -n 1 -P $((2 * $(nproc))) sh -c; } & wait $!";

inline TestKit::ToolResult runJobs(const QStringList& jobs)
{
    return TestKit::runTool("sh", QStringList{"-c", kJobsScript, "sh"} + jobs, 1800000);
}

inline QByteArray contents(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The sound of file as ffmpeg decodes it, interleaved floats, as a call for runTools.
inline TestKit::ToolCall decodeCall(const QString& file)
{
    return {"ffmpeg", {"-v", "error", "-i", file, "-f", "f32le", "-"}};
}

// The error energy of decoded against source, both as decodeCall() gives them, in each whole frame of 1024 samples;
// an empty decoded gives the source's energy.
inline QVector<double> frameErrors(const QByteArray& source, const QByteArray& decoded, int channels)
{
    const float* pSource = reinterpret_cast<const float*>(source.constData());
    const float* pDecoded = reinterpret_cast<const float*>(decoded.constData());
    const int size = source.size() / int(sizeof(float));
    const int decodedSize = decoded.size() / int(sizeof(float));
    QVector<double> errors(size / (1024 * channels));
    for (int i = 0; i < errors.size() * 1024 * channels; ++i)
        errors[i / (1024 * channels)] += std::pow((i < decodedSize ? double(pDecoded[i]) : 0.0) - pSource[i], 2);
    return errors;
}

} // namespace AfconvertKit
