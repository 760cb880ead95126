#pragma once
// What the AAC encoder is expected to add to the decoded peak over the true peak of what it keeps, by how dense the
// input is near its peak and the bit rate a channel gets: a loud master, limited hard against its peak, is lifted far
// more than music as released, and the fewer the bits the more.

#include <vector>

class EncoderLift
{
public:
    // At a bit rate a channel gets: the lift of sparse input, and the most that of dense input is taken for.
    struct Row
    {
        double bitRatePerChannel;
        double sparse;
        double dense;
    };
    // Rows by rising bit rate: between two the lifts follow the bit rate's logarithm, beyond them the nearest row's.
    // Input is dense where its frames peak near its peak in limitedShare at least and its loudest tenth lies nearer
    // its true peak than sparseTenth dB: from there its lift rises by slope a dB nearer, up to the row's dense lift.
    struct Calibration
    {
        std::vector<Row> rows;
        double limitedShare;
        double sparseTenth;
        double slope;
    };
    // The calibration in use, made by bench/lift.
    static const Calibration& calibrated();

    // The expected lift in dB of input whose loudest tenth of frames lies loudestTenthBelowPeak dB from its true peak
    // (negative) and whose frames peak near its peak in the share nearPeakShare (PeakDensity), encoded at
    // bitRatePerChannel bits per second a channel.
    static double expected(double loudestTenthBelowPeak, double nearPeakShare, double bitRatePerChannel,
                           const Calibration& calibration = calibrated());
};
