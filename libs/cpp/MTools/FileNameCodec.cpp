#include "FileNameCodec.h"

#include <QStringView>

namespace MTools {

namespace {

// A byte b from 0x80 on that starts no valid sequence travels as kEscape + b.
constexpr ushort kEscape = 0xDC00;

// The length of the valid UTF-8 sequence at bytes (no overlong form, surrogate or code point past U+10FFFF); 0
// when none starts there, -1 when the bytes end inside one that is valid so far.
int validLength(const uchar* bytes, int available)
{
    const uchar lead = bytes[0];
    const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    uchar low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uchar high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (int i = 1; i < length; ++i, low = 0x80, high = 0xBF) {
        if (i == available)
            return -1;
        if (bytes[i] < low || bytes[i] > high)
            return 0;
    }
    return length;
}

// Valid UTF-8 as text; a byte order mark at its start is a character like any other in a name.
QString fromUtf8(const char* bytes, int length)
{
    static QTextCodec* const pUtf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState keepHeader(QTextCodec::IgnoreHeader);
    return pUtf8->toUnicode(bytes, length, &keepHeader);
}

} // namespace

void FileNameCodec::install()
{
    // Qt owns the codecs made and deletes them when it ends.
    static FileNameCodec* const pCodec = new FileNameCodec;
    QTextCodec::setCodecForLocale(pCodec);
}

QByteArray FileNameCodec::name() const { return QByteArrayLiteral("UTF-8 keeping every byte"); }

int FileNameCodec::mibEnum() const { return -106; }

QString FileNameCodec::convertToUnicode(const char* in, int length, ConverterState* state) const
{
    // The bytes held for the next chunk: their count in state_data[0], themselves in state_data[1]. Not in
    // remainingChars, nor counted as invalid: Qt lists a file only when decoding its name leaves neither.
    QByteArray joined;
    if (state && state->state_data[0] > 0) {
        for (uint i = 0; i < state->state_data[0]; ++i)
            joined += char(state->state_data[1] >> (8 * i));
        joined.append(in, length);
        state->state_data[0] = 0;
        in = joined.constData();
        length = joined.size();
    }
    const auto* bytes = reinterpret_cast<const uchar*>(in);
    QString text;
    int start = 0;
    for (int i = 0; i < length;) {
        const int n = validLength(bytes + i, length - i);
        if (n > 0) {
            i += n;
            continue;
        }
        text += fromUtf8(in + start, i - start);
        if (n < 0 && state) {
            state->state_data[0] = uint(length - i);
            state->state_data[1] = 0;
            for (int k = i; k < length; ++k)
                state->state_data[1] |= uint(bytes[k]) << (8 * (k - i));
            return text;
        }
        text += QChar(ushort(kEscape + bytes[i]));
        start = ++i;
    }
    return text + fromUtf8(in + start, length - start);
}

QByteArray FileNameCodec::convertFromUnicode(const QChar* in, int length, ConverterState* state) const
{
    // A high surrogate that ended the last chunk: counted in remainingChars, itself in state_data[0].
    QString text;
    if (state && state->remainingChars > 0)
        text += QChar(ushort(state->state_data[0]));
    text += QString(in, length);
    if (state) {
        state->remainingChars = !text.isEmpty() && QChar::isHighSurrogate(text.back().unicode()) ? 1 : 0;
        if (state->remainingChars > 0) {
            state->state_data[0] = text.back().unicode();
            text.chop(1);
        }
    }
    QByteArray bytes;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        // The low half of a pair may lie in the escapes' range.
        const ushort unit = text.at(i).unicode();
        if (unit < kEscape + 0x80 || unit > kEscape + 0xFF || (i > 0 && text.at(i - 1).isHighSurrogate()))
            continue;
        bytes += QStringView(text).mid(start, i - start).toUtf8() + char(unit - kEscape);
        start = i + 1;
    }
    return bytes + QStringView(text).mid(start).toUtf8();
}

} // namespace MTools
