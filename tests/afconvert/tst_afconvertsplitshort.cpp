// The encoder tool's encodes in parts of files of three minutes, against their whole encodes.
#include "AfconvertKit.h"
#include "TestMain.h"

#include <QtTest>

#include <iterator>

namespace {

const AfconvertKit::SplitRow kRows[] = {
    {"3 min at 32 kHz mono 16-bit in three parts, cores lent at start", 32000, 1, 16, 3, 14285, "0", true, false},
    {"3 min at 32 kHz stereo 16-bit in eight parts, a core lent late", 32000, 2, 16, 8, 5357, "127", false, false},
    {"3 min at 44.1 kHz stereo 24-bit in six parts, every core busy", 44100, 2, 24, 6, 7142, "127", true, true},
    {"3 min at 48 kHz stereo 16-bit in three parts, a core lent late", 48000, 2, 16, 3, 14285, "127", false, false},
};

} // namespace

class TestAfconvertSplitShort : public QObject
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

    void testSplitShort_data() { m_check.addRows(kRows, int(std::size(kRows))); }

    // A file of three minutes is split, as a long one is.
    void testSplitShort() { m_check.run(); }
};

TRELVANIC_TEST_MAIN(TestAfconvertSplitShort)
#include "tst_afconvertsplitshort.moc"
