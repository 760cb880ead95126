// The encoder tool's encodes in parts of files of three minutes, against their whole encodes.
#include "SplitSuite.h"
#include "TestMain.h"

namespace {

const AfconvertKit::SplitRow kRows[] = {
    {"3 min at 32 kHz mono 16-bit in three parts, cores lent at start", 32000, 1, 16, 3, 14285, "0", true, false},
    {"3 min at 32 kHz stereo 16-bit in eight parts, a core lent late", 32000, 2, 16, 8, 5357, "127", false, false},
    {"3 min at 44.1 kHz stereo 24-bit in six parts, every core busy", 44100, 2, 24, 6, 7142, "127", true, true},
    {"3 min at 48 kHz stereo 16-bit in three parts, a core lent late", 48000, 2, 16, 3, 14285, "127", false, false},
};

class TestAfconvertSplitShort : public AfconvertKit::SplitSuite
{
public:
    TestAfconvertSplitShort() : SplitSuite(kRows) {}
};

} // namespace

TRELVANIC_TEST_MAIN(TestAfconvertSplitShort)
