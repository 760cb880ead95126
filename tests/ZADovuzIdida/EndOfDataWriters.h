#pragma once
// The end-of-data table's inputs: the whole files that each writer of each format in Debian makes of one source,
// crossed with the forms a file takes when cut, damaged, tagged or written into a pipe, each with the line that the
// form's rule expects.

#include "MediaTestKit.h"

#include <QProcess>
#include <QThread>
#include <QVector>

#include <algorithm>

namespace EndOfData {

// What a cut of a writer's file may fall inside of or between: a packet of its sound as ffprobe lists it (a frame of
// a bare stream, a block of PCM, a tag of FLV, a sample of MP4), an Ogg page, a Matroska cluster, a transport packet.
enum class Unit { Packets, OggPages, MatroskaClusters, TransportPackets };

struct Writer
{
    QString name;
    QString file;
    // A shell command that writes the whole file: %S stands for the source, %O for the file.
    QString command;
    Unit unit = Unit::Packets;
    // The whole file declares the length of its sound: a cut between two units shows.
    bool bDeclares = false;
    // Its sound decodes from any bytes, as PCM and ADPCM do: zeros are sound.
    bool bPcm = false;
    // A command that writes the same into a pipe (to its standard output); none where empty.
    QString pipe;
};

enum class Form { Whole, Inside, Short, Boundary, Zeros30, Zeros95, Appended, Piped };

struct FormName
{
    Form form;
    const char* key;
    const char* name;
};
const FormName Forms[] = {{Form::Whole, "whole", "whole"},
                          {Form::Inside, "inside", "cut inside a unit at 50 %"},
                          {Form::Short, "short", "7 bytes short"},
                          {Form::Boundary, "boundary", "cut between two units at 50 %"},
                          {Form::Zeros30, "zeros30", "64 KiB of zeros from 30 %"},
                          {Form::Zeros95, "zeros95", "64 KiB of zeros ending at 95 %"},
                          {Form::Appended, "appended", "a tag or junk appended"},
                          {Form::Piped, "piped", "written into a pipe"}};

// What the README says no byte can tell: a cut between two units of a file that declares no length, or anywhere in PCM
// that declares none.
const char* const Untold = "none, can not be told";

// The line each form's rule expects of a writer's file: none of a whole one, tagged or not, wherever it was written;
// "cut" where a cut falls inside a unit, but of PCM that declares no length, or between two where the file declares
// its length; "damaged" where zeros
// replace coded data, none where they replace PCM, whose zeros are sound.
inline QString ruleOf(const Writer& writer, Form form)
{
    switch (form) {
    case Form::Inside:
    case Form::Short:
        return writer.bPcm && !writer.bDeclares ? Untold : "cut";
    case Form::Boundary:
        return writer.bDeclares ? "cut" : Untold;
    case Form::Zeros30:
    case Form::Zeros95:
        return writer.bPcm ? "none" : "damaged";
    case Form::Whole:
    case Form::Appended:
    case Form::Piped:
        break;
    }
    return "none";
}

inline QString quoted(const QString& path) { return "'" + path + "'"; }

// Runs shell commands side by side, as many as there are cores.
inline void shellSideBySide(const QStringList& commands)
{
    QByteArray list;
    for (const QString& command : commands)
        list += command.toUtf8() + '\0';
    QProcess shell;
    shell.start("sh", {"-c", QString("xargs -0 -P %1 -n 1 sh -c").arg(std::max(QThread::idealThreadCount(), 1))});
    shell.write(list);
    shell.closeWriteChannel();
    shell.waitForFinished(600000);
}

// The positions where the packets of the first sound track of each file begin, as ffprobe reads them, and where the
// last ends; side by side.
inline QHash<QString, QVector<qint64>> packetStartsOf(const QStringList& files)
{
    QStringList commands;
    for (const QString& file : files)
        commands << QString("ffprobe -v error -select_streams a:0 -show_entries packet=pos,size -of csv=p=0 %1 > %2")
                        .arg(quoted(file), quoted(file + ".packets"));
    shellSideBySide(commands);
    QHash<QString, QVector<qint64>> starts;
    for (const QString& file : files) {
        QVector<qint64> positions;
        qint64 end = 0;
        for (const QByteArray& line : MediaKit::readAll(file + ".packets").split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() >= 2 && fields[1].toLongLong() >= 0) {
                positions << fields[1].toLongLong();
                end = std::max(end, fields[1].toLongLong() + fields[0].toLongLong());
            }
        }
        if (!positions.isEmpty())
            positions << end;
        QFile::remove(file + ".packets");
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        starts.insert(file, positions);
    }
    return starts;
}

// Where each unit of bytes begins, and where the last ends, as far as they are found.
inline QVector<qint64> unitStarts(Unit unit, const QByteArray& bytes, const QVector<qint64>& packets)
{
    QVector<qint64> starts;
    const auto each = [&](const QByteArray& mark) {
        for (int at = bytes.indexOf(mark); at >= 0; at = bytes.indexOf(mark, at + 1))
            starts << at;
        starts << bytes.size();
    };
    switch (unit) {
    case Unit::Packets:
        if (!packets.isEmpty() && packets.last() > bytes.size() / 2)
            return packets;
        // Where ffprobe reads none or few, as of an AIFF that declares no sound: blocks as a PCM demuxer reads them.
        for (qint64 at = 0; at < bytes.size(); at += 4096)
            starts << at;
        starts << bytes.size();
        break;
    case Unit::OggPages:
        each(QByteArray("OggS\0", 5));
        break;
    case Unit::MatroskaClusters:
        each(QByteArray::fromHex("1f43b675"));
        break;
    case Unit::TransportPackets:
        // Three sync bytes a packet apart; an M2TS packet has 4 bytes of time code before its sync byte.
        for (const int size : {188, 192, 204}) {
            const int sync = size == 192 ? 4 : 0;
            for (int first = 0; first < size && starts.isEmpty(); ++first) {
                if (bytes.size() > first + 2 * size + sync && bytes[first + sync] == 0x47 &&
                    bytes[first + size + sync] == 0x47 && bytes[first + 2 * size + sync] == 0x47) {
                    for (qint64 at = first; at < bytes.size(); at += size)
                        starts << at;
                    starts << bytes.size();
                }
            }
        }
        break;
    }
    return starts;
}

// Where a transport stream of ADTS sound in packets of 188 bytes may be cut between two packets so that the sound ends
// inside the 7 bytes of a frame's header, the first such place; -1 where there is none.
inline qint64 adtsHeaderCut(const QByteArray& ts)
{
    QByteArray sound;
    QVector<QPair<qint64, int>> packetEnds;
    int soundPid = -1;
    for (int at = 0; at + 188 <= ts.size(); at += 188) {
        const auto* p = reinterpret_cast<const uchar*>(ts.constData() + at);
        const int pid = (p[1] & 0x1F) << 8 | p[2];
        // Past the adaptation field; where a PES packet begins, past its header.
        int payload = 4 + ((p[3] & 0x20) ? 1 + p[4] : 0);
        if ((p[1] & 0x40) && payload + 9 <= 188 && p[payload] == 0 && p[payload + 1] == 0 && p[payload + 2] == 1) {
            if ((p[payload + 3] & 0xE0) == 0xC0)
                soundPid = pid;
            payload += pid == soundPid ? 9 + p[payload + 8] : 0;
        }
        if (pid != soundPid || !(p[3] & 0x10) || payload >= 188)
            continue;
        sound.append(reinterpret_cast<const char*>(p) + payload, 188 - payload);
        packetEnds.append({at + 188, sound.size()});
    }
    // Frame by frame, each header telling its length.
    QVector<int> frames;
    for (int at = 0; at + 7 <= sound.size() && uchar(sound[at]) == 0xFF;
         at += (sound[at + 3] & 3) << 11 | uchar(sound[at + 4]) << 3 | uchar(sound[at + 5]) >> 5)
        frames.append(at);
    for (const auto& end : packetEnds) {
        const auto frame = std::upper_bound(frames.begin(), frames.end(), end.second);
        if (frame != frames.begin() && end.second - *(frame - 1) > 0 && end.second - *(frame - 1) < 7)
            return end.first;
    }
    return -1;
}

// The bytes of a whole file in form, cut at the unit at or after half its bytes (inside, or where it begins), or with
// the tag or junk appended.
inline QByteArray formed(const QByteArray& whole, Form form, const QVector<qint64>& starts, const QByteArray& appended)
{
    const int size = whole.size();
    const auto unit = std::lower_bound(starts.begin(), starts.end(), size / 2);
    QByteArray bytes = whole;
    switch (form) {
    case Form::Inside:
        return unit + 1 < starts.end() ? whole.left(int((*unit + *(unit + 1)) / 2)) : QByteArray();
    case Form::Boundary:
        return unit < starts.end() ? whole.left(int(*unit)) : QByteArray();
    case Form::Short:
        return whole.left(size - 7);
    case Form::Zeros30:
        return size * 3 / 10 + 65536 < size ? bytes.replace(size * 3 / 10, 65536, QByteArray(65536, '\0'))
                                            : QByteArray();
    case Form::Zeros95:
        return size * 95 / 100 > 65536 ? bytes.replace(size * 95 / 100 - 65536, 65536, QByteArray(65536, '\0'))
                                       : QByteArray();
    case Form::Appended:
        return whole + appended;
    case Form::Whole:
    case Form::Piped:
        break;
    }
    return whole;
}

} // namespace EndOfData
