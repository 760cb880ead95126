/*
 * Finds the lift for a bit rate per channel between the two calibration rows around it, then
 * raises it from the sparse lift toward the dense lift by how near the loudest tenth lies to the
 * peak.
 */
#include "EncoderLift.h"

#include <algorithm>
#include <cmath>

const EncoderLift::Calibration& EncoderLift::calibrated()
{
    // From a minute of each of 58 tracks of real music from six sources, as released and made loud four ways, at
    // 44.1 kHz stereo, High, 64, 128 and 256 kbit/s (bench/lift/README.md).
    static const Calibration calibration{
        {{32000.0, 0.6, 1.25}, {64000.0, 0.25, 0.75}, {128000.0, 0.25, 1.5}}, 0.4, -10.0, 0.4};
    return calibration;
}

double EncoderLift::expected(double loudestTenthBelowPeak, double nearPeakShare, double bitRatePerChannel,
                             const Calibration& calibration)
{
    const std::vector<Row>& rows = calibration.rows;
    const auto above = std::find_if(rows.begin(), rows.end(),
                                    [&](const Row& row) { return row.bitRatePerChannel > bitRatePerChannel; });
    const Row& high = above == rows.end() ? rows.back() : *above;
    const Row& low = above == rows.begin() ? rows.front() : *std::prev(above);
    // For example, at 96000 the rows are 64000 and 128000, so share = log 1.5 / log 2 ≈ 0.585,
    // sparse stays 0.25 and dense ≈ 0.75 + 0.585 × 0.75 ≈ 1.19. Outside the rows, high and low are
    // the same row and share is 0.
    const double share = high.bitRatePerChannel > low.bitRatePerChannel
                             ? std::log(bitRatePerChannel / low.bitRatePerChannel) /
                                   std::log(high.bitRatePerChannel / low.bitRatePerChannel)
                             : 0.0;
    const double sparse = low.sparse + share * (high.sparse - low.sparse);
    const double dense = low.dense + share * (high.dense - low.dense);
    if (nearPeakShare < calibration.limitedShare || !std::isfinite(loudestTenthBelowPeak))
        return sparse;
    // With a tenth at -6 dB: 0.25 + 0.4 × 4 = 1.85, clamped to 1.19. The max keeps the clamp's
    // upper bound at or above sparse.
    return std::clamp(sparse + calibration.slope * (loudestTenthBelowPeak - calibration.sparseTenth), sparse,
                      std::max(sparse, dense));
}
