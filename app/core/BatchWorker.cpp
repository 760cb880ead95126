/*
 * Runs one batch: slotDoWork makes a timestamped run folder under the destination, plans one job
 * per input file with distinct target names, converts the files side by side longest first, and
 * hands each finished job to an encode queue before copying the image, text and other files. Each
 * job passes a free-space gate on the way. Progress follows one file at a time in run order
 * through m_nShown, while each job keeps its own text and percent so they can be replayed when it
 * becomes the file shown. stop, cancel and pause only set atomic flags and hold or end the
 * encoders, and the job threads look at the flags between blocks. m_pEncodes, m_pCores and m_pGate
 * point at objects on slotDoWork's stack and are set only during convertInputs.
 */
#include "BatchWorker.h"

#include "ConversionJob.h"
#include "ConversionSettings.h"
#include "CoreBudget.h"
#include "EncodeQueue.h"
#include "FileCopy.h"
#include "FreeSpace.h"
#include "GeneralOutput.h"
#include "OutputNames.h"
#include "ProductVariant.h"
#include "RunOrder.h"
#include "SpaceGate.h"

#include <MTools/LocalFileUrl.h>
#include <MTools/ToolsCommon.h>
#include <VUVararer/App.h>
#include <ZADovuzIdida/NativeAudioDecoder.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <chrono>

// Goes through setDecoder, whose delete of the previous decoder does nothing here because
// m_pDecoder starts null.
BatchWorker::BatchWorker(QObject* parent) : QObject(parent) { setDecoder(new ZADovuzIdida::NativeAudioDecoder(this)); }

BatchWorker::~BatchWorker() = default;

void BatchWorker::setSettings(const ZADovuzIdida::MAudioFormat& format) { m_format = format; }

void BatchWorker::setInputFiles(const QVector<QString>& files) { m_vecInputFiles = files; }

void BatchWorker::setInputDurations(const QVector<qint64>& seconds) { m_vecInputDurations = seconds; }

void BatchWorker::setImageFiles(const QVector<QString>& files) { m_vecImageFiles = files; }

void BatchWorker::setTextFiles(const QVector<QString>& files) { m_vecTextFiles = files; }

void BatchWorker::setUnsuportedFiles(const QVector<QString>& files) { m_vecUnsuportedFiles = files; }

void BatchWorker::setDroppedUrls(const QList<QUrl>& urls) { m_lstDroppedUrls = urls; }

// The previous decoder is deleted, so no caller may keep using it. Reparenting puts the new one in
// the worker's object tree.
void BatchWorker::setDecoder(ZADovuzIdida::NativeAudioDecoderBase* pDecoder)
{
    delete m_pDecoder;
    m_pDecoder = pDecoder;
    m_pDecoder->setParent(this);
}

// Releasing the hold lets the running encodes finish even in a paused run. m_bStop also ends
// waitWhilePaused and the free-space wait.
void BatchWorker::stop()
{
    m_bStop = true;
    m_encoders.setHeld(false);
}

// m_bStop is set as well, so every check for a stop also sees a cancel. The encoders are ended
// rather than released.
void BatchWorker::cancel()
{
    m_bCancel = true;
    m_bStop = true;
    m_encoders.endAll();
}

// Encoders are held only while not stopped, so a pause after a stop does not freeze the encodes
// the stop lets finish.
void BatchWorker::pause(bool bPause)
{
    m_bPause = bPause;
    m_encoders.setHeld(bPause && !m_bStop);
}

void BatchWorker::slotAppendError(const QString& text) { m_strErrors += text; }

void BatchWorker::slotDoWork()
{
    // Per-run state is cleared because the worker can run more than once.
    m_strErrors.clear();
    m_setRefusedFolders.clear();
    // A run cancelled before it began stays cancelled, and one paused before it began begins paused.
    m_bStop = m_bCancel.load();
    m_encoders.setHeld(m_bPause && !m_bStop);

    VUVararer::App* app = VUVararer::App::theApp();
    // Without an app object the default is the home Music folder plus the application name. The
    // saved "DestinationPath" overrides either default.
    const QString defaultDestination =
        app ? app->musicDirectory(true) : QDir::homePath() + "/Music/" + QCoreApplication::applicationName() + "/";
    QString destination =
        app ? app->settingsValue("DestinationPath", defaultDestination).toString() : defaultDestination;
    if (!destination.endsWith('/'))
        destination += '/';

    const bool bCopyImages = ConversionSettings::copyImagesActive() && !m_vecImageFiles.isEmpty();
    const bool bCopyTexts = ConversionSettings::copyTextsActive() && !m_vecTextFiles.isEmpty();
    const bool bCopyOthers = ConversionSettings::copyEntireContentActive() && !m_vecUnsuportedFiles.isEmpty();
    // One step per input file plus one per active copy group. For example, 5 inputs with images
    // and texts to copy give 7 steps.
    const int nSteps = m_vecInputFiles.size() + int(bCopyImages) + int(bCopyTexts) + int(bCopyOthers);

    const QString wantedFolder = destination + QDateTime::currentDateTime().toString("yyyy-MM-dd_hh-mm-ss");
    QString reason;
    // The folder actually made is used when its name differs from the wanted one. An empty result
    // means failure, and the wanted name is then reported with the reason.
    const QString madeFolder = OutputNames::makeFreeFolder(wantedFolder, &reason);
    const QString runFolder = (madeFolder.isEmpty() ? wantedFolder : madeFolder) + "/";
    if (!madeFolder.isEmpty()) {
        int nDone = 0;
        {
            // A file counts as done when its encode has ended, whichever ends first; the lines join the log in list
            // order.
            std::vector<std::unique_ptr<ConversionJob>> jobs = planJobs(runFolder);
            // order[place] is the list index of the file at run position place.
            const std::vector<int> order = RunOrder::longestFirst(m_vecInputDurations, m_vecInputFiles.size());
            QVector<QString> vecLines(m_vecInputFiles.size());
            {
                // Notifying under the mutex wakes convertInputs' waits on hasFree when a core
                // comes back.
                CoreBudget cores(encodeSlots(), [this] {
                    std::lock_guard<std::mutex> lock(m_jobsMutex);
                    m_jobsChanged.notify_all();
                });
                // The queue's callback maps the run position back to the list index, so the lines
                // land in list order. They join the log only after this block has destroyed the
                // queue, gate and budget.
                SpaceGate gate(expectedNeeds(order));
                EncodeQueue encodes(cores, gate, [&](int place, const QString& lines) {
                    vecLines[order[size_t(place)]] = lines;
                    // A file that ends after a stop counts for no progress.
                    if (!m_bStop)
                        emitTotalProgress(++nDone, nSteps);
                });
                convertInputs(jobs, order, encodes, cores, gate);
            }
            for (const QString& lines : qAsConst(vecLines))
                m_strErrors += lines;
        }

        // Each active group is one progress step, and a stop skips the remaining groups.
        const struct
        {
            bool bActive;
            const QVector<QString>& files;
            const char* text;
        } copies[] = {{bCopyImages, m_vecImageFiles, QT_TR_NOOP("COPYING IMAGE FILES")},
                      {bCopyTexts, m_vecTextFiles, QT_TR_NOOP("COPYING TEXT FILES")},
                      {bCopyOthers, m_vecUnsuportedFiles, QT_TR_NOOP("COPYING NON-CONVERTED CONTENT")}};
        for (const auto& copy : copies) {
            if (!copy.bActive || m_bStop)
                continue;
            // Resets file progress, because copyFiles reports its own percent of the group.
            emit fileProgress(0);
            emit currentFile(tr(copy.text));
            copyFiles(copy.files, runFolder);
            emitTotalProgress(++nDone, nSteps);
        }
    } else {
        // Nothing is converted or copied, but progress still reaches 100 and finished is emitted.
        slotAppendError(tr("Can not create the folder: ") + runFolder + tr(" (") + reason + tr(")\n"));
    }
    // A cancelled run leaves no folder it did not write a file into.
    if (m_bCancel && !madeFolder.isEmpty())
        OutputNames::removeEmptyFolders(runFolder);

    if (!m_strErrors.isEmpty())
        emit errorsLog(m_strErrors);
    // Emitted on every path, including after a stop or a failed folder.
    emit totalProgress(100);
    emit finished(runFolder);
}

void BatchWorker::emitTotalProgress(int nDone, int nSteps)
{
    // The result is truncated: 2 of 7 steps gives 28. nSteps is never 0 here, because this is only
    // called after a step has counted.
    emit totalProgress(int(float(nDone) * 100.0f / float(nSteps)));
}

// taken holds the names given in this run, so two sources with the same base name bound for one
// folder get distinct names. An M4a job also reserves a result name beside its intermediate;
// otherwise result equals target.
std::vector<std::unique_ptr<ConversionJob>> BatchWorker::planJobs(const QString& runFolder)
{
    std::vector<std::unique_ptr<ConversionJob>> jobs;
    jobs.reserve(size_t(m_vecInputFiles.size()));
    QSet<QString> taken;
    for (const QString& source : qAsConst(m_vecInputFiles)) {
        auto job = std::make_unique<ConversionJob>();
        job->source = source;
        job->folder = targetFolder(source, runFolder);
        const QString base = QFileInfo(source).completeBaseName();
        job->target = OutputNames::freeName(job->folder, base, ProductVariant::intermediateExtension(), taken);
        taken.insert(job->target);
        job->result = job->target;
        if (ProductVariant::kind() == ProductVariant::M4a) {
            job->result = OutputNames::freeName(job->folder, base, ProductVariant::resultExtension(), taken);
            taken.insert(job->result);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

void BatchWorker::convertInputs(std::vector<std::unique_ptr<ConversionJob>>& jobs, const std::vector<int>& order,
                                EncodeQueue& encodes, CoreBudget& cores, SpaceGate& gate)
{
    const int nFiles = int(order.size());
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        // Position 0, the longest file, is shown first.
        m_nShown = 0;
    }
    m_pEncodes = &encodes;
    m_pCores = &cores;
    m_pGate = &gate;
    const auto jobAt = [&jobs, &order](int place) -> ConversionJob& { return *jobs[size_t(order[size_t(place)])]; };
    // The pool is local, so waitForDone below covers exactly this run's jobs.
    QThreadPool lanes;
    lanes.setMaxThreadCount(cores.cores());
    int nBegun = 0;
    int nPassed = 0;
    while (nPassed < nFiles) {
        // A job's index is its run position, which shownLocked compares with m_nShown.
        while (nBegun < nFiles && !m_bStop && !m_bPause && cores.tryTake()) {
            ConversionJob* pJob = &jobAt(nBegun);
            pJob->index = nBegun;
            lanes.start([this, pJob] {
                // Each job has its own decoder, freed before handOver, so no decoder is held while
                // the job waits at the encodes. bDone is set under the mutex so the waits below
                // see it.
                pJob->pOwnDecoder.reset(createDecoder());
                pJob->pDecoder = pJob->pOwnDecoder.get();
                if (makeTargetFolder(pJob->folder, tr("Can not convert: "), pJob->source, pJob->lines))
                    convertJob(*pJob);
                pJob->pDecoder = nullptr;
                pJob->pOwnDecoder.reset();
                handOver(*pJob);
                std::lock_guard<std::mutex> lock(m_jobsMutex);
                pJob->bDone = true;
                m_jobsChanged.notify_all();
            });
            ++nBegun;
        }
        // The cores that no file is waiting for may go to the encodes.
        cores.setWaiting(m_bStop ? 0 : nFiles - nBegun);
        const bool bMayBegin = nBegun < nFiles && !m_bStop && !m_bPause;
        // When no begun job is unfinished, a stop ends the loop even with files not begun.
        // Otherwise the loop waits out a pause and up to 100 ms for a free core.
        if (nBegun == nPassed) {
            if (m_bStop)
                break;
            waitWhilePaused();
            std::unique_lock<std::mutex> lock(m_jobsMutex);
            m_jobsChanged.wait_for(lock, std::chrono::milliseconds(100), [&cores] { return cores.hasFree(); });
            continue;
        }
        // Files are shown in order: the one shown stays so until its passes have ended, whichever files have been
        // handed over beside it.
        ConversionJob& job = jobAt(nPassed);
        {
            std::unique_lock<std::mutex> lock(m_jobsMutex);
            // Pause and stop come without a notification, so they are looked at now and then.
            m_jobsChanged.wait_for(lock, std::chrono::milliseconds(100),
                                   [&] { return job.bDone || (bMayBegin && cores.hasFree()); });
            if (!job.bDone)
                continue;
        }
        // Each passed file overwrites these, so after the run they describe the last file passed.
        m_fPeak = job.analysis.peak;
        m_nNumSamples = job.analysis.count;
        // The job is freed once passed, since handOver has already moved its output to the queue.
        jobs[size_t(order[size_t(nPassed++)])].reset();
        if (m_bStop)
            break;
        // The next position becomes shown. When it has not begun yet, only the index is stored,
        // and the job shows itself once it starts.
        showJob(nPassed, nPassed < nBegun ? &jobAt(nPassed) : nullptr);
    }
    // Waited for even after a break, so no job thread outlives the stack objects these pointers
    // name.
    lanes.waitForDone();
    m_pEncodes = nullptr;
    m_pCores = nullptr;
    m_pGate = nullptr;
}

// job.index is the run position the queue's callback maps back. pWritten is set only by a
// successful conversion; failed jobs hand over just their lines.
void BatchWorker::handOver(ConversionJob& job)
{
    waitWhilePaused();
    m_pEncodes->add(job.index, std::move(job.pWritten), job.lines);
}

// The text is stored even when the job is not shown, so showJob can replay it.
void BatchWorker::showText(ConversionJob& job, const QString& text)
{
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    job.text = text;
    if (shownLocked(job))
        emit currentFile(text);
}

void BatchWorker::showPercent(ConversionJob& job, int percent)
{
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    job.percent = percent;
    if (shownLocked(job))
        emit fileProgress(percent);
}

bool BatchWorker::isShown(const ConversionJob& job)
{
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    return shownLocked(job);
}

// A direct job from runOnOwnDecoder always shows; a run job shows only at m_nShown.
bool BatchWorker::shownLocked(const ConversionJob& job) const { return job.bDirect || job.index == m_nShown; }

// Progress is reset first, so a stored percent of 0 needs no second emit.
void BatchWorker::showJob(int index, const ConversionJob* pJob)
{
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    m_nShown = index;
    if (!pJob)
        return;
    emit fileProgress(0);
    if (!pJob->text.isEmpty())
        emit currentFile(pJob->text);
    if (pJob->percent > 0)
        emit fileProgress(pJob->percent);
}

QString BatchWorker::targetFolder(const QString& path, const QString& runFolder) const
{
    return ConversionSettings::folderStructureActive() ? newPathForForlderStructure(path, runFolder) : runFolder;
}

// Job threads call this at once, hence the mutex around m_setRefusedFolders and m_strErrors.
bool BatchWorker::makeTargetFolder(const QString& folder, const QString& failed, const QString& file, QString& lines)
{
    QString reason;
    if (OutputNames::makeFolder(folder, &reason))
        return true;
    {
        // The folder's line comes once, ahead of the lines of the files bound for it.
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        if (!m_setRefusedFolders.contains(folder)) {
            m_setRefusedFolders.insert(folder);
            m_strErrors += tr("Can not create the folder: ") + folder + tr(" (") + reason + tr(")\n");
        }
    }
    lines += failed + file + tr(" (") + reason + tr(")\n");
    return false;
}

// Later matches overwrite earlier ones, so the last matching drop wins. Example: dropped /music
// and source /music/a/b/x.flac give runFolder + "music/a/b/".
QString BatchWorker::newPathForForlderStructure(const QString& source, const QString& runFolder) const
{
    const QString sourceFolder = MTools::ToolsCommon::normalizePath(QFileInfo(source).absolutePath());
    QString result;
    for (const QUrl& url : m_lstDroppedUrls) {
        const QString local = MTools::LocalFileUrl::toPath(url);
        // URLs without a local path are skipped.
        if (local.isEmpty())
            continue;
        const QString dropped = MTools::ToolsCommon::normalizePath(local);
        // A dropped file matches only when it sits in the source's own folder, and then gives the
        // flat runFolder.
        if (QFileInfo(dropped).isFile()) {
            if (sourceFolder == MTools::ToolsCommon::normalizePath(QFileInfo(dropped).absolutePath()))
                result = runFolder;
            continue;
        }
        // The '/' keeps /music2 from matching a dropped /music.
        if (sourceFolder != dropped && !sourceFolder.startsWith(dropped + '/'))
            continue;
        const QString name = dropped.section('/', -1);
        const QString below = sourceFolder.mid(dropped.size() + 1);
        result = runFolder;
        if (!name.isEmpty())
            result += name + '/';
        if (!below.isEmpty())
            result += below + '/';
    }
    return result.isEmpty() ? runFolder : result;
}

// Percent is over this group: 3 of 4 copied gives 75. m_bStop is passed so FileCopy can end a copy
// under way, and a stopped file is not counted.
void BatchWorker::copyFiles(const QVector<QString>& files, const QString& runFolder)
{
    const int nFiles = files.size();
    int nCopied = 0;
    for (const QString& file : files) {
        const QFileInfo info(file);
        // The extension keeps its dot, or is empty when the file has none.
        const QString ext = info.suffix().isEmpty() ? QString() : "." + info.suffix();
        const QString folder = targetFolder(file, runFolder);
        if (makeTargetFolder(folder, tr("Can not copy: "), file, m_strErrors)) {
            QString reason;
            FileCopy::copy(file, folder, info.completeBaseName(), ext, &reason, &m_bStop);
            if (!reason.isEmpty())
                slotAppendError(tr("Can not copy: ") + file + tr(" (") + reason + tr(")\n"));
        }
        if (m_bStop)
            break;
        ++nCopied;
        emit fileProgress(int(float(nCopied) * 100.0f / float(nFiles)));
    }
}

qint64 BatchWorker::availableBytes(const QString& folder) const { return FreeSpace::available(folder); }

// No parent is given, so the unique_ptr in convertPasses owns the output.
GeneralOutput* BatchWorker::createOutput(const QString& target) { return new GeneralOutput(target, m_format, nullptr); }

// Takes the thread count Qt reports for this machine.
int BatchWorker::encodeSlots() const { return QThread::idealThreadCount(); }

// No parent is given, so the job's unique_ptr owns the decoder on its lane thread.
ZADovuzIdida::NativeAudioDecoderBase* BatchWorker::createDecoder() const
{
    return new ZADovuzIdida::NativeAudioDecoder;
}
