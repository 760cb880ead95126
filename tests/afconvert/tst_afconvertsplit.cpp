// The encoder tool's encodes in parts of files of several minutes, against their whole encodes.
#include "AfconvertKit.h"
#include "TestMain.h"

#include <QtTest>

#include <iterator>

namespace {

const AfconvertKit::SplitRow kRows[] = {
    {"8 kHz mono 16-bit, three parts, cores lent at start", 8000, 1, 16, 3, 196608, "0", true, false},
    {"22.05 kHz stereo 24-bit, a core lent late", 22050, 2, 24, 2, 71331, "0", false, false},
    {"44.1 kHz stereo 16-bit, cores lent at start, every core busy", 44100, 2, 16, 2, 35665, "127", true, true},
    {"48 kHz mono 24-bit, a core lent late", 48000, 1, 24, 2, 32768, "127", false, false},
};

} // namespace

class TestAfconvertSplit : public QObject
{
    Q_OBJECT

private:
    AfconvertKit::SplitCheck m_check;

private slots:
    void initTestCase()
    {
        const QString error = m_check.init();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void testSplit_data() { m_check.addRows(kRows, int(std::size(kRows))); }

    // Encoded in parts, a file keeps its length and quality, and every part has settled before its own sound; the
    // bytes are the same with cores lent, at once or late, however busy the machine.
    void testSplit() { m_check.run(); }
};

TRELVANIC_TEST_MAIN(TestAfconvertSplit)
#include "tst_afconvertsplit.moc"
