#!/usr/bin/env bash
# Shows that the suites notice faults of the encoder tool, the decoder, the mix down, the file conversion, the tags,
# the intake and the preview player: builds each mutant below in a Release tree of its own, from a copy of the
# checkout's files under build/mutants (the checkout is never changed), and runs the test functions that must fail on
# it, with a sound server of their own, stopping at the first that does. Prints each mutant as FAILED-AS-EXPECTED or
# SURVIVED and exits non-zero when one survives or cannot be applied. With --baseline, the functions run on the
# unchanged copy first and must pass there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build/mutants
sound=$PWD/scripts/with-null-sound
src=$root/src
build=$root/build

# name | file | function | text in that function | its replacement | suite | test functions (SUITE/FUNCTION for one of
# another suite)
mutants=(
  "lead-ins always 64 frames|tools/afconvert/SplitPlan.cpp|joinAt|leadIn.frames|SplitPolicy::kLeadFrames|afconvert_tst_afconvert|testLongLeadIns afconvert_tst_afconvertsplit/testSplit afconvert_tst_afconvertsplitshort/testSplit"
  "undrained lead-ins drained|tools/afconvert/SplitPlan.cpp|joinAt|leadIn.bDrained|true|afconvert_tst_afconvert|testLongLeadIns afconvert_tst_afconvertsplit/testSplit afconvert_tst_afconvertsplitshort/testSplit"
  "sections after the first decoded whole|libs/cpp/ZADovuzIdida/Native/SectionedDecode.cpp|SectionedDecode::read|if (!bTaken) {|if (!(bTaken && m_nReading == 0)) {|ZADovuzIdida_tst_nativeaudiodecoder|testLossySections"
  "read errors taken for the end|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::readFrame|(rc != AVERROR_EOF && pb->error != 0)|false|ZADovuzIdida_tst_nativeaudiodecoder|testReadFailure"
  "an index past the data taken for a cut|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::readFrame|if (indexAfterLast(true))|if (false)|ZADovuzIdida_tst_nativeaudiodecoder|testNotCutShort"
  "a demuxer failure after the sound always forgiven|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::read|m_nTrailingFailure != 0 &&|false &&|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "the lossless margin widened to 250 ms|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::endMargin|if (m_bLengthExact)|if (false)|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "the RF64 ds64 size ignored|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|readRiff|size == UndeclaredSize ? nLongSize : qint64(size);|size == UndeclaredSize ? -1 : qint64(size);|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "placeholder WAV lengths taken as true|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|readRiff|isPlaceholderSize(size, pData->nBlockAlign)|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "placeholder AIFF lengths taken as true|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::findDeclaredLength|if (m_nDeclaredDuration > 0 &&|if (false &&|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an index entry counted without its size|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::indexAfterLast|entry->pos + entry->size <= size|entry->pos <= size|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a frame shorter than its header tells taken for whole|libs/cpp/ZADovuzIdida/Native/PacketTrail.cpp|PacketTrail::note|(frame.nLength > packet->size|(false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a frame begun after the last packet not seen|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|m_trail.frameBegunAfterLast(m_strPath)|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a range ends at its last frame that reaches past it|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::pushConverted|position + converted > m_nRangeTo|false|ZADovuzIdida_tst_nativeaudiodecoder|testSections"
  "an index a demuxer builds as it reads taken for the file's|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::indexAfterLast|!demuxedBy(m_pFormat, IndexingDemuxers)|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a bare stream's demuxer failing at the end taken for a cut|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::readFrame|m_bDataCut = !m_trail.bare();|m_bDataCut = true;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "bytes the demuxer skipped not counted|libs/cpp/ZADovuzIdida/Native/DemuxerErrors.cpp|DemuxerErrors::takeNew|return bNew;|return false;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "what a demuxer reports once the data ran out counted as damage|libs/cpp/ZADovuzIdida/Native/DemuxerErrors.cpp|logCounted|pb && !pb->eof_reached|pb|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a concealed last frame of a cut file counted as damage|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|bBrokenLast && m_bSentDecoded && m_bLastConcealed|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an AC-3 frame of unknown length|libs/cpp/ZADovuzIdida/Native/PacketTrail.cpp|ac3Frame|return {true, words * 2};|return {true, 0};|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a Matroska file that ends inside a cluster not seen|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|matroskaEndsInsideCluster(m_strPath)|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an MPEG-TS file that ends inside a transport packet not seen|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|mpegTsEndsInsidePacket(m_strPath)|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an Ogg page cut short not seen|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|oggEndsInsidePage(m_strPath)|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "M2TS and 204-byte packets dropped from the TS rule|libs/cpp/ZADovuzIdida/Native/ContainerCut.cpp|tsCutShort|for (const auto& packet : TsPackets)|for (const auto& packet : {TsPackets[0]})|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "w64 removed from the declaring demuxers|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::findDeclaredLength|const bool bDeclaring = demuxedBy(m_pFormat, DeclaringDemuxers);|const bool bDeclaring = demuxedBy(m_pFormat, DeclaringDemuxers) and std::strcmp(m_pFormat->iformat->name, \"w64\") != 0;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "au removed from the declaring demuxers|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::findDeclaredLength|const bool bDeclaring = demuxedBy(m_pFormat, DeclaringDemuxers);|const bool bDeclaring = demuxedBy(m_pFormat, DeclaringDemuxers) and std::strcmp(m_pFormat->iformat->name, \"au\") != 0;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a W64 data chunk's size not read|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|readW64|pData->nDeclaredBytes = qint64(size) - W64HeaderBytes;|pData->nDeclaredBytes = -1;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "no retry when the demuxer asks to be called again|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::readFrame|while (rc == AVERROR(EAGAIN))|if (rc == AVERROR(EAGAIN))|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "the demuxer's skips not counted in sections of MP3 and Vorbis|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::takeFed|if (m_vecFeed[index].bAfterSkipped)|if (false)|ZADovuzIdida_tst_nativeaudiodecoder|testLossySections"
  "GStreamer's and arecord's WAV lengths taken as true|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|isPlaceholderSize|std::end(PlaceholderSizes)|std::begin(PlaceholderSizes) + 5|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a codec's own error codes not counted as damage|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|isDataError|rc < 0 && rc != AVERROR(EAGAIN)|rc == AVERROR_INVALIDDATA|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a frame begun at a transport stream's end refused as damage|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|const bool bBegunLast = declared < 0 && m_trail.lastBegun() && !m_trail.lastAtFileEnd();|const bool bBegunLast = false;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a frame begun at a transport stream's end concealed as damage|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|if (bBegunLast && m_bSentDecoded && m_bLastConcealed)|if (false)|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an FLV file ending inside a sound tag not seen|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|flvEndsInsideSoundTag(m_strPath)|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "blocks of a live Matroska cluster not looked into|libs/cpp/ZADovuzIdida/Native/ContainerCut.cpp|matroskaCutInCluster|if (id == ClusterId && size < 0) {|if (false) {|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a frame begun joined to the last whole one not seen|libs/cpp/ZADovuzIdida/Native/PacketTrail.cpp|PacketTrail::note|const bool bJoinedBegun = next.bFrame|const bool bJoinedBegun = false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an AIFF or AU that the demuxer can not size opened by its header|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::openInput|const UnsizedPcm bare = unsizedPcm(path);|const UnsizedPcm bare;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "arecord's AU placeholder taken as a true length|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|isPlaceholderSize|std::end(PlaceholderSizes)|std::end(PlaceholderSizes) - 1|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an AU's true length of 2 GiB or more not declared|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::findDeclaredLength|bare.nDeclaredBytes > 0 ? bare.nDeclaredBytes|false ? bare.nDeclaredBytes|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "junk joined to the last frame taken for a frame|libs/cpp/ZADovuzIdida/Native/PacketTrail.cpp|PacketTrail::note|m_bLastFramed = frame.bFrame &&|m_bLastFramed = frame.bFrame; (void)|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a WAV's length counted by FFmpeg's bits of a sample|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::findDeclaredLength|if (declaredBytes > 0) {|if (declaredBytes > 0 && m_nDeclaredDuration < 0) {|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a short read of a WAV of placeholder length taken for a cut|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|m_trail.brokenLast() && !m_bPlaceholderLength|m_trail.brokenLast()|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a block that does not decode at the end of a WAV of placeholder length taken for a cut|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::judgeEnd|m_bCutShort = !m_bPlaceholderLength;|m_bCutShort = true;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a lone first byte of an AC-3 sync no frame|libs/cpp/ZADovuzIdida/Native/PacketTrail.cpp|ac3Frame|size < 1 |size < 2 |ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a packet inside its frame's header not begun|libs/cpp/ZADovuzIdida/Native/PacketTrail.cpp|PacketTrail::note|m_bLastHeaderCut = frame.bHeaderCut;|m_bLastHeaderCut = false;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a FLAC frame whole by its sum taken for one holding more|libs/cpp/ZADovuzIdida/Native/PacketTrail.cpp|PacketTrail::note|!wholeFlacFrame(codec, packet->data, packet->size)|true|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a packet a container framed taken for one holding more|libs/cpp/ZADovuzIdida/Native/PacketTrail.cpp|PacketTrail::note|m_bLastOversized = false;|m_bLastOversized = packet->size > m_nLongestBytes;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a live Matroska block's size cut not seen|libs/cpp/ZADovuzIdida/Native/ContainerCut.cpp|matroskaCutInCluster|return element + header.size() == fileSize &&|return false &&|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an M2TS packet's time code alone not seen|libs/cpp/ZADovuzIdida/Native/ContainerCut.cpp|tsCutShort|rest == 0 |rest <= packet.syncAt |ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "player data taken for the comment|libs/cpp/ZADovuzIdida/Native/TagLibTagSource.cpp|trackComment|namesComment(comment->description())|true|ZADovuzIdida_tst_m4atags|testId3CommentsIntoM4a"
  "format characters taken for text|libs/cpp/ZADovuzIdida/Native/TagLibTagSource.cpp|holdsText|QChar::category(character) != QChar::Other_Format|true|ZADovuzIdida_tst_m4atags|testId3CommentsIntoM4a"
  "the tag reader opening its source for writing|libs/cpp/ZADovuzIdida/Native/TagLibTagSource.cpp|TagLibTagSource::items|const ReadOnlyTagFile source(path, false);|const TagLib::FileRef source(path.toUtf8().constData(), false);|ZADovuzIdida_tst_metatagsread|testSourcesOnlyRead"
  "a comment kept only under a description dropped|libs/cpp/ZADovuzIdida/Native/TagLibTagSource.cpp|trackComment|if (!described &&|if (false &&|ZADovuzIdida_tst_m4atags|testId3CommentsIntoM4a"
  "a described comment's spaces around it kept|libs/cpp/ZADovuzIdida/Native/TagLibTagSource.cpp|namesComment|toQString(description).trimmed()|toQString(description)|ZADovuzIdida_tst_m4atags|testId3CommentsIntoM4a"
  "a description of Comments no comment|libs/cpp/ZADovuzIdida/Native/TagLibTagSource.cpp|namesComment|\"Comments\", ||ZADovuzIdida_tst_m4atags|testId3CommentsIntoM4a"
  "a description beginning with Comment taken for one|libs/cpp/ZADovuzIdida/Native/TagLibTagSource.cpp|namesComment|name.compare(QLatin1String(comment), Qt::CaseInsensitive) == 0|name.startsWith(QLatin1String(comment), Qt::CaseInsensitive)|ZADovuzIdida_tst_m4atags|testId3CommentsIntoM4a"
  "a track of no number written as 0/0|libs/cpp/ZADovuzIdida/NativeMetaTagsM4A.cpp|NativeMetaTags::countPair|if (!countNumbers(text, &number, &total))|if (!countNumbers(text, &number, &total) && false)|ZADovuzIdida_tst_m4atags|testTrackDiscTextsIntoM4a"
  "the intake opening files by FFmpeg's probe alone, not as the decoder does|libs/cpp/ZADovuzIdida/Native/FormatInput.cpp|FormatInput::FormatInput|FfmpegDecoder::openInput(path, &m_pFormat)|avformat_open_input(&m_pFormat, path.toUtf8().constData(), nullptr, nullptr)|ZADovuzIdida_tst_mediasearch|testWhatIsMedia ZADovuzIdida_tst_nativeaudiodecoder/testEndOfData app_tst_intake/testOwnReadersListed"
  "a container that tells no length taken for one of no sound|libs/cpp/ZADovuzIdida/Native/MediaProbe.cpp|MediaProbe::probe|else if (format->duration == AV_NOPTS_VALUE &&|else if (false &&|ZADovuzIdida_tst_mediasearch|testWhatIsMedia ZADovuzIdida_tst_nativeaudiodecoder/testEndOfData"
  "a container that tells no length listed unread|libs/cpp/ZADovuzIdida/Native/MediaProbe.cpp|lastPacketEndMs|: 0;|: 1;|ZADovuzIdida_tst_mediasearch|testWhatIsMedia"
  "dead links left out like vanished files|libs/cpp/ZADovuzIdida/MediaSearchDialog.cpp|MediaSearchDialog::isReachable|!isGone(path)|false|ZADovuzIdida_tst_mediasearch|testDeadLinks"
  "spool files named on every drive|tools/afconvert/PartScheduler.cpp|openSpool|O_TMPFILE|O_DIRECTORY|afconvert_tst_afconvert|testSpoolFiles"
  "no named spool files where the kernel has no unnamed ones|tools/afconvert/PartScheduler.cpp|openSpool|errno != EISDIR|true|afconvert_tst_afconvert|testSpoolFiles"
  "an early stop tells what every part decoded|tools/afconvert/PeakStop.cpp|PeakStop::highest|it->first <= m_nFirstPassed|true|afconvert_tst_afconvert|testStopTellsFirstPassed"
  "only frames near the stop level decoded by the early stop|tools/afconvert/PeakStop.cpp|PartPeakCheck::packet|m_pStop->level() * kLoudFraction|m_pStop->level() * 0.95f|afconvert_tst_afconvert|testStopAbove"
  "parts planned from the cores free|app/core/CoreBudget.cpp|CoreBudget::encodeParts|m_nCores);|hasFree() ? m_nCores : 1);|app_tst_overlappedencodes|testEncodeParts app_tst_batchconvert/testPartsWhateverTheCores app_tst_sameresult/testSameAnywhere"
  "termination ends the tool while a spool file has its name|tools/afconvert/Termination.cpp|removeWorkingFileAndEnd|while (sNamed > 0)|while (false)|afconvert_tst_afconvert|testEndedWhileSpoolNamed"
  "source peak of the first plane only|libs/cpp/ZADovuzIdida/Native/FramePeak.cpp|peaksOf|c < channels|c < 1|ZADovuzIdida_tst_nativeaudiodecoder|testSourcePeak"
  "a lone channel's gain into mono that of its louder side|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::noteMixGains|std::fabs(left + right) / 2.0|std::max(std::fabs(left), std::fabs(right))|ZADovuzIdida_tst_nativeaudiodecoder|testLoneChannelPeak"
  "sections gather the source's peak alone|libs/cpp/ZADovuzIdida/Native/SectionedDecode.cpp|SectionedDecode::read|m_peaks.widen(m_current.peaks);|m_peaks.fSource = std::max(m_peaks.fSource, m_current.peaks.fSource);|ZADovuzIdida_tst_nativeaudiodecoder|testSections"
  "a quiet mix raised unless 30 dB under the loudest channel|app/core/BatchWorkerConvert.cpp|BatchWorker::writeProcessed|analysis.peak < analysis.lonePeak * LoneShare|analysis.peak < analysis.sourcePeak / 32.0f|app_tst_batchconvert|testQuietSource"
  "a source changed after the second pass kept|app/core/BatchWorkerConvert.cpp|BatchWorker::convertPasses|!job.bDropped && job.pDecoder->sourceChanged()|false|app_tst_batchconvert|testDamagedSource"
  "a second pass compared with no first|libs/cpp/ZADovuzIdida/NativeAudioDecoder.cpp|NativeAudioDecoder::setFile|path == m_strPath ? std::move(m_pReads) : nullptr|nullptr|app_tst_batchconvert|testDamagedSource"
  "a decoder failure told damaged whatever the bytes|app/core/BatchWorkerConvert.cpp|BatchWorker::convertPasses|, job.pDecoder->sourceChanged())|, false)|app_tst_batchconvert|testDamagedSource"
  "a source's size compared without its bytes|libs/cpp/ZADovuzIdida/Native/PassReads.cpp|PassReads::changedSince|now[block] != then[block]|false|app_tst_batchconvert|testDamagedSource testFilledInPlace"
  "the digest of the first MiB only|libs/cpp/ZADovuzIdida/Native/PassReads.cpp|PassReads::changedSince|std::min(m_vecChunks.size(), before.m_vecChunks.size())|std::min<size_t>({m_vecChunks.size(), before.m_vecChunks.size(), 16})|app_tst_batchconvert|testDamagedSource"
  "a block read twice in a pass taken as read once|libs/cpp/ZADovuzIdida/Native/PassReads.cpp|PassReads::noteBlock|m_bChangedWithin = true;|;|ZADovuzIdida_tst_nativeaudiodecoder|testReadersOfOnePass"
  "a size that moved within a pass not seen|libs/cpp/ZADovuzIdida/Native/PassReads.cpp|PassReads::noteSize|m_bChangedWithin = true;|;|ZADovuzIdida_tst_nativeaudiodecoder|testReadersOfOnePass app_tst_batchconvert/testDamagedSource"
  "the block digest of every fourth word|libs/cpp/ZADovuzIdida/Native/PassReads.cpp|addStripes|lane < lanes.size()|lane < 1|ZADovuzIdida_tst_nativeaudiodecoder|testReadsOfTwoPasses"
  "the byte count left out of the block digest|libs/cpp/ZADovuzIdida/Native/PassReads.cpp|digest|quint64(count) * Multiplier|Multiplier|ZADovuzIdida_tst_nativeaudiodecoder|testBlockDigest"
  "the sizes two passes showed not compared|libs/cpp/ZADovuzIdida/Native/PassReads.cpp|PassReads::changedSince|m_nSize != before.m_nSize|false|ZADovuzIdida_tst_nativeaudiodecoder|testReadsOfTwoPasses"
  "the block a read begins inside of not noted|libs/cpp/ZADovuzIdida/Native/DigestingReader.cpp|DigestingReader::read|noteBlocks(firstBlock, m_head.data(), size_t(got));|;|ZADovuzIdida_tst_nativeaudiodecoder|testReadsOfTwoPasses"
  "the block a read ends inside of not noted|libs/cpp/ZADovuzIdida/Native/DigestingReader.cpp|DigestingReader::read|noteBlocks(lastBlock, m_tail.data(), size_t(got));|;|ZADovuzIdida_tst_nativeaudiodecoder|testReadsOfTwoPasses"
  "no room for rounding under the true peak's bound|app/core/TruePeak.cpp|TruePeak::interpolate|* RoundingRoom <= m_fPeak|<= m_fPeak|app_tst_batchconvert|testTruePeakAfterAnother"
  "a loop ends where its file ends before the loop step|libs/cpp/ZADovuzIdida/AudioPlayer.cpp|AudioPlayer::slotPlayerFinished|m_pLoopTimer->isActive() && !m_bStopRequested|false|ZADovuzIdida_tst_audioplayer|testLoop"
  "outputs released while their file is still held|libs/cpp/ZADovuzIdida/NativeAudioPlayerInternal.cpp|NativeAudioPlayerInternal::unload|const std::unique_ptr<QAudioOutput> pOutput = std::move(m_pOutput);|m_pOutput.reset(); const std::unique_ptr<QAudioOutput> pOutput;|ZADovuzIdida_tst_audioplayer|testReplaceDue"
  "one lift for every input, dense or not|app/core/EncoderLift.cpp|EncoderLift::expected|if (nearPeakShare < calibration.limitedShare |if (true |app_tst_batchconvert|testLoudMaster testRecordedCurves"
  "dense input taken by its level alone|app/core/EncoderLift.cpp|EncoderLift::expected|if (nearPeakShare < calibration.limitedShare |if (false |app_tst_batchconvert|testLoudMaster"
  "three aimed encodes whatever the length|app/core/PeakSearch.cpp|PeakSearch::aimedEncodes|return seconds > 0.0 ?|return false ?|app_tst_batchconvert|testRecordedCurves testPeakSearch"
  "the share near the peak of every frame|app/core/PeakDensity.cpp|PeakDensity::nearPeakShare|return double(nNear) / double(m_nBlocks);|return 1.0;|app_tst_batchconvert|testPeakDensity"
  "the loudest tenth of all frames|app/core/PeakDensity.cpp|PeakDensity::loudestTenth|m_nBlocks / TenthOf|m_nBlocks|app_tst_batchconvert|testPeakDensity"
  "mono mix clamped to full scale|libs/cpp/ZADovuzIdida/NativeAudioDecoder.cpp|NativeAudioDecoder::read|(buffer[2 * i] + buffer[2 * i + 1]) * 0.5f|std::clamp((buffer[2 * i] + buffer[2 * i + 1]) * 0.5f, -1.0f, 1.0f)|ZADovuzIdida_tst_nativeaudiodecoder|testMixDown"
  "a bare stream of a form its demuxer can not tell taken for no sound track|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::openFile|return bBare ? kStatusUnsupportedDataFormat : kStatusUnsupportedFileType;|return kStatusUnsupportedFileType;|ZADovuzIdida_tst_nativeaudiodecoder|testFailures"
  "a file without a sound track taken for one of a form not supported|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::openFile|return bBare ? kStatusUnsupportedDataFormat : kStatusUnsupportedFileType;|return kStatusUnsupportedDataFormat;|ZADovuzIdida_tst_nativeaudiodecoder|testFailures"
  "a read the system failed part-way called damage|libs/cpp/ZADovuzIdida/NativeAudioDecoder.cpp|NativeAudioDecoder::failure|(m_pReads && m_pReads->readFailure() == m_nFailure)|false|app_tst_batchconvert|testReadRefused"
  "any failure of a file read in part told by its status|libs/cpp/ZADovuzIdida/NativeAudioDecoder.cpp|NativeAudioDecoder::failure|m_nFramesRead == 0|true|app_tst_batchconvert|testDamagedSource"
  "an empty packet the codec refuses not counted as damage|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|isDataError|rc != AVERROR(ENOMEM)|rc != AVERROR(ENOMEM) && rc != AVERROR(EINVAL)|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a placeholder not rounded down to whole frames|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|isPlaceholderSize|placeholder - bytes < quint64(std::max(blockAlign, 1))|placeholder == bytes|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an AIFF of no frames but a sound chunk left to its demuxer|libs/cpp/ZADovuzIdida/Native/UnsizedPcm.cpp|unsizedPcm|const bool bUnsized = frames == 0|const bool bUnsized = false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a chunk that ends with the file read as sound|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|chunkEndingFile|return from + at;|return size;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a chunk that ends anywhere after the sound taken for its end|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|chunkEndingFile|end == size|end <= size|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "what follows the sound read as sound|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::readFrame|packetEnd(m_pPacket) > m_nSoundEnd|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a WAV read no further than its placeholder|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::openInput|av_dict_set(&options, \"ignore_length\", \"1\", 0);|(void)options;|ZADovuzIdida_tst_nativeaudiodecoder|testPastPlaceholder testEndOfData"
  "a WAV read past its placeholder taken to declare its length|libs/cpp/ZADovuzIdida/Native/FfmpegDecoder.cpp|FfmpegDecoder::findDeclaredLength|m_bPlaceholderLength = bare.demuxer && bare.nDeclaredBytes < 0;|m_bPlaceholderLength = false;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a W64 that declares a placeholder left to its demuxer|libs/cpp/ZADovuzIdida/Native/UnsizedPcm.cpp|unsizedWave|pcm.demuxer = kind->demuxer;|return {};|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a W64 size below its header taken as a length|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|readW64|pData->bPlaceholder = size < quint64(W64HeaderBytes)|pData->bPlaceholder = false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a W64 size beyond any file taken as a length|libs/cpp/ZADovuzIdida/Native/WaveDataChunk.cpp|readW64|size >= quint64(std::numeric_limits<qint64>::max())|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a W64 header written again before the sound read as sound|libs/cpp/ZADovuzIdida/Native/UnsizedPcm.cpp|unsizedWave|if (again.bW64 && again.nDataOffset > 0)|if (false)|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a W64 header written again after the sound read as sound|libs/cpp/ZADovuzIdida/Native/UnsizedPcm.cpp|unsizedWave|waveData(file, from + at).nDataOffset == file.size()|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "a little-endian AU left to its demuxer|libs/cpp/ZADovuzIdida/Native/UnsizedPcm.cpp|unsizedPcm|head.startsWith(\"dns.\")|false|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
  "an AU read past its true length|libs/cpp/ZADovuzIdida/Native/UnsizedPcm.cpp|unsizedAu|au.nSoundEnd = au.nDataOffset + size;|(void)size;|ZADovuzIdida_tst_nativeaudiodecoder|testEndOfData"
)

# Lays the checkout's files into the copy with their times, so that a rebuild compiles only what changed; files given
# are laid as new, so that no build of a mutant outlives it.
copy_sources() {
  mkdir -p "$src"
  git ls-files -z "$@" | tar --null -T - -cf - | tar -x ${1:+-m} -f - -C "$src"
}

# mutate FILE FUNCTION TEXT REPLACEMENT: replaces the first TEXT in the body of FUNCTION's definition, or fails.
mutate() {
  python3 - "$src/$1" "$2" "$3" "$4" <<'EOF'
import re, sys
path, function, text, replacement = sys.argv[1:]
source = open(path).read()
head = re.search(r'^[^\n;]*\b' + re.escape(function) + r'\([^;{]*\)[^;{]*\{', source, re.M)
if not head:
    sys.exit('no definition of %s in %s' % (function, path))
depth, end = 0, head.end() - 1
for end in range(head.end() - 1, len(source)):
    depth += {'{': 1, '}': -1}.get(source[end], 0)
    if depth == 0:
        break
body = source[head.end():end]
if text not in body:
    sys.exit('%s has no "%s"' % (function, text))
open(path, 'w').write(source[:head.end()] + body.replace(text, replacement, 1) + source[end:])
EOF
}

# run SUITE FUNCTIONS...: true when every function passes.
run() {
  local suite function
  for function in "${@:2}"; do
    suite=$1
    [[ $function == */* ]] && suite=${function%%/*} function=${function#*/}
    if ! (cd "$build/tests" && QT_QPA_PLATFORM=offscreen TRELVANIC_BIN_DIR="$build/bin" QTEST_FUNCTION_TIMEOUT=800000 \
      "$sound" timeout 1800 "./$suite" "$function" >"$root/last.log" 2>&1); then
      echo "  $suite $function failed: $(grep -m1 -A1 '^FAIL!' "$root/last.log" | tr -s ' \n' ' ')"
      return 1
    fi
    echo "  $suite $function passed"
  done
}

# The encoder tool and every suite a mutant names.
build_targets() {
  local entry suite function functions targets=(afconvert)
  for entry in "${mutants[@]}"; do
    IFS='|' read -r _ _ _ _ _ suite functions <<<"$entry"
    for function in $functions; do
      [[ $function == */* ]] && suite="$suite ${function%%/*}"
    done
    for suite in $suite; do
      [[ " ${targets[*]} " == *" $suite "* ]] || targets+=("$suite")
    done
  done
  cmake --build "$build" -j "${JOBS:-4}" --target "${targets[@]}" >"$root/build.log" 2>&1 ||
    { tail -20 "$root/build.log"; exit 2; }
}

copy_sources
for entry in "${mutants[@]}"; do
  IFS='|' read -r _ file _ <<<"$entry"
  copy_sources "$file"
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$src" CCACHE_NOHASHDIR=1
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >"$root/configure.log" 2>&1 ||
  { tail -20 "$root/configure.log"; exit 2; }

status=0
if [ "${1:-}" = --baseline ]; then
  build_targets
  echo "baseline:"
  declare -A ran
  for entry in "${mutants[@]}"; do
    IFS='|' read -r _ _ _ _ _ suite functions <<<"$entry"
    [ -z "${ran[$suite $functions]:-}" ] || continue
    ran[$suite $functions]=1
    # shellcheck disable=SC2086
    run "$suite" $functions || { echo "baseline FAILED: the unchanged code fails"; exit 2; }
  done
fi
for entry in "${mutants[@]}"; do
  IFS='|' read -r name file function text replacement suite functions <<<"$entry"
  copy_sources "$file"
  echo "$name ($file, $function):"
  if ! mutate "$file" "$function" "$text" "$replacement"; then
    echo "$name: NOT APPLIED"
    status=1
    continue
  fi
  build_targets
  # shellcheck disable=SC2086
  if run "$suite" $functions; then
    echo "$name: SURVIVED"
    status=1
  else
    echo "$name: FAILED-AS-EXPECTED"
  fi
  copy_sources "$file"
done
build_targets
exit $status
