#pragma once
// How dense an input is near its peak, by its AAC frames: the mean level of its loudest tenth, and the share of frames
// whose peak comes near its own. A loud master, limited hard against its peak, is dense both ways; music as released,
// and steady tones whose level sits well below their peak samples, are not.

#include <QtGlobal>

#include <vector>

class PeakDensity
{
public:
    explicit PeakDensity(int channels);

    // count interleaved values, following those added before.
    void add(const float* values, qint64 count);
    // Ends the input.
    void finish();
    // After finish(): the mean of the RMS levels in dBFS of the loudest tenth of the frames that are not digital
    // silence; -infinity for silence.
    double loudestTenth() const;
    // After finish(): the share of the frames that are not digital silence whose peak lies within NearPeak dB of the
    // input's; 0 for silence.
    double nearPeakShare() const;

    // Frames of one AAC frame: the stretch the encoder codes at once.
    static constexpr qint64 BlockFrames = 1024;
    static constexpr double NearPeak = 1.0;

private:
    void endBlock();

    qint64 m_nBlockValues;
    qint64 m_nInBlock = 0;
    double m_dSquares = 0.0;
    float m_fBlockPeak = 0.0f;
    // Frames counted by their RMS level and by their peak, in tenths of a dB below full scale.
    std::vector<qint64> m_vecLevels;
    std::vector<qint64> m_vecPeaks;
    qint64 m_nBlocks = 0;
};
