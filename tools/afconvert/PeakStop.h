#pragma once
// Ends an encode early once it decodes above a level: each part of it (the whole encode is one) gathers the packets of
// its loud input frames, each after the packet before it, which its overlap needs, and decodes them a batch at a time
// on a decoder of its own. The decoder draws the noise it substitutes from a random state that runs through the whole
// file, which a batch decoded apart does not share: a batch that passes is decoded twice more, each time with noise
// drawn further on, and a value counts only as far as it passes whatever noise those two decodes allow for. The encode
// ends at the first part, in the input's order, that passes: the parts after it stop and those before it run to their
// end, so that what it tells follows from the input alone, however far each part had got.

#include <climits>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// A packet to decode: the first of a run only completes the overlap of the next and is not measured.
struct PendingPacket
{
    AVPacket* packet;
    bool bMeasured;
};

// The level and the largest decoded values of the parts of one encode.
class PeakStop
{
public:
    explicit PeakStop(float level) : m_fLevel(level) {}

    float level() const { return m_fLevel; }
    // The confirmed value of a batch of part, counted from 0 in the input's order; AVERROR_EXIT once that part or an
    // earlier one passed the level.
    int add(int part, float confirmed);
    bool passed();
    // The largest value measured that no substituted noise accounts for, in the parts up to the first that passed.
    float highest();

private:
    const float m_fLevel;
    std::mutex m_mutex;             // guards the members below
    std::map<int, float> m_highest; // by part: the largest confirmed value
    int m_nFirstPassed = INT_MAX;
};

// The packets of one part's encoder that the check decodes.
class PartPeakCheck
{
public:
    // The check of part, counted from 0 in the input's order.
    PartPeakCheck(PeakStop* stop, const AVCodecContext* encoder, int part);
    ~PartPeakCheck();
    PartPeakCheck(const PartPeakCheck&) = delete;
    PartPeakCheck& operator=(const PartPeakCheck&) = delete;

    // An input frame handed to the encoder.
    void frameRead(const AVFrame* frame);
    // Every packet of the encoder in order, and whether the part keeps it; AVERROR_EXIT once the encode is to end.
    int packet(const AVPacket* packet, bool bKept);
    // The part's packets have all come: the ones gathered are decoded.
    int finish();

private:
    int add(const AVPacket* packet, bool bMeasured);
    void clear();

    PeakStop* const m_pStop;
    const AVCodecContext* const m_pEncoder;
    const int m_nPart;
    AVCodecContext* m_pDecoder = nullptr; // opened with the first batch
    AVPacket* m_pPrevious = nullptr;      // the packet before the current one, whose overlap it completes
    bool m_bPreviousAdded = false;        // m_pPrevious is the last packet gathered
    std::vector<PendingPacket> m_pending;
    int m_nMeasured = 0;
    std::deque<std::pair<long long, float>> m_inputPeaks; // per input frame not yet coded: time, largest value
};
