#pragma once
// The locale codec for file names: UTF-8, with each byte that is not part of valid UTF-8 carried through QString
// as the lone surrogate U+DC80 to U+DCFF and back to the same byte.

#include <QTextCodec>

namespace MTools {

class FileNameCodec : public QTextCodec
{
public:
    // Makes the codec the locale's, and so the one of QFile::encodeName, decodeName and every file name Qt reads
    // or passes on; to be called before any path is converted. Calling it again changes nothing.
    static void install();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    // A sequence cut by the end of a chunk waits in state for the next one.
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override;
    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override;

private:
    FileNameCodec() = default;
};

} // namespace MTools
