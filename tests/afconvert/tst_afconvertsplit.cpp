// The encoder tool's encodes in parts of files of several minutes, against their whole encodes.
#include "SplitSuite.h"
#include "TestMain.h"

namespace {

const AfconvertKit::SplitRow kRows[] = {
    {"8 kHz mono 16-bit, three parts, cores lent at start", 8000, 1, 16, 3, 196608, "0", true, false},
    {"22.05 kHz stereo 24-bit, a core lent late", 22050, 2, 24, 2, 71331, "0", false, false},
    {"44.1 kHz stereo 16-bit, cores lent at start, every core busy", 44100, 2, 16, 2, 35665, "127", true, true},
    {"48 kHz mono 24-bit, a core lent late", 48000, 1, 24, 2, 32768, "127", false, false},
};

class TestAfconvertSplit : public AfconvertKit::SplitSuite
{
public:
    TestAfconvertSplit() : SplitSuite(kRows) {}
};

} // namespace

TRELVANIC_TEST_MAIN(TestAfconvertSplit)
