#pragma once
// Calling protocol of a decoder that turns a file into float samples: setFile, read until 0, finish.

#include <QObject>
#include <QString>

namespace ZADovuzIdida {

class CoreLender;

class NativeAudioDecoderBase : public QObject
{
    Q_OBJECT

public:
    explicit NativeAudioDecoderBase(QObject* parent = nullptr) : QObject(parent) {}

    virtual void setFile(const QString& path, const int& sampleRate, const int& bitsPerSample, const int& channels) = 0;
    // Fills buffer (capacity count floats); returns the floats written, 0 at the end or on failure.
    virtual int read(float* buffer, int count) = 0;
    virtual void finish() = 0;
    // Damaged packets skipped or concealed since setFile; the stream went on past them.
    virtual int damagedPackets() const { return 0; }
    // The largest magnitude of the source's own channels since setFile, before they are mixed to fewer, also after
    // finish(); 0 where it is not told.
    virtual float sourcePeak() const { return 0.0f; }
    // The loudest that any one of the source's channels alone comes out at in the output since setFile, its peak by
    // its largest gain in the mix, also after finish(); 0 where it is not told.
    virtual float loneChannelPeak() const { return 0.0f; }
    // Why the file set last could not be opened or read, for the user; of one read in part, only why the system failed
    // a read. Empty when nothing failed or it is not told.
    virtual QString failure() const { return QString(); }
    // The data of the file set last ended with the file before the length the file declares, as a file cut short
    // ends: the sound ended there. Since setFile, also after finish().
    virtual bool cutShort() const { return false; }
    // The bytes read of the file set last show that it changed: since setFile a part read twice held other bytes or
    // the file showed another size, or against what the setFile before of the same file read, a part both read held
    // other bytes, or the file ended elsewhere or was gone. What could not be read tells nothing. Also after finish().
    virtual bool sourceChanged() const { return false; }
    // Threads that may decode the next file ahead of read(), side by side, where that gives the same samples; none
    // by default. With a lender, each thread holds one of its cores only while it decodes, or the reader's core
    // while the reader waits for it; without one, the threads run on cores of their own.
    virtual void setSectionThreads(int nThreads, CoreLender* pLender = nullptr)
    {
        Q_UNUSED(nThreads)
        Q_UNUSED(pLender)
    }

signals:
    void error(const QString& message);

protected:
    QString m_strPath;
};

} // namespace ZADovuzIdida
