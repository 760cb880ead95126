/*
 * Takes files into the play list and runs conversions from the main window. Dropped or opened
 * files pass through the search dialog, whose results fill the play list model and the image, text
 * and unsupported lists that slotDoIt hands to a BatchWorker. Each dialog is opened and waited on
 * in a local QEventLoop, so these slots return only when it closes while other events keep
 * flowing. m_pRun holds the current run; slotDone and endRun both end in releaseRun, which clears
 * it, schedules its deletion and quits once no run is alive if m_bQuitAfterRun is set.
 */
#include "MainPage.h"

#include "AppSettingsDialog.h"
#include "BatchDialog.h"
#include "ErrorsDialog.h"

#include <core/BatchRun.h>
#include <core/BatchWorker.h>

#include <MTools/LocalFileUrl.h>
#include <VUVararer/App.h>
#include <VUVararer/MMessageBox.h>
#include <VUVararer/Os.h>
#include <VUVararer/SimpleBookmark.h>
#include <ZADovuzIdida/AudioPlayer.h>
#include <ZADovuzIdida/MediaSearchDialog.h>
#include <ZADovuzIdida/PlayListModel.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

void MainPage::slotFilesDropped(const QList<QUrl>& urls)
{
    // An empty list keeps the earlier dropped URLs for the worker, though the search dialog is
    // still reset and shown.
    if (!urls.isEmpty())
        m_lstDroppedUrls = urls;
    // While set, slotOpenFiles returns early, so open requests never start a second intake inside
    // this nested loop.
    m_bIntakeRunning = true;
    m_pSearchDialog->reset();
    m_pSearchDialog->setUrls(urls);
    // A search cancelled before it began is not started afterwards and leaves no earlier results behind.
    QPointer<ZADovuzIdida::MediaSearchDialog> pDialog = m_pSearchDialog;
    QTimer::singleShot(300, m_pSearchDialog, [pDialog]() {
        if (pDialog && pDialog->isVisible())
            pDialog->slotStart();
    });
    m_pSearchDialog->setFixedWidth(350);
    m_pSearchDialog->open();
    QEventLoop loop;
    connect(m_pSearchDialog, SIGNAL(finished(int)), &loop, SLOT(quit()));
    // Returns on finished(int) whether accepted or rejected; the results below are read either
    // way.
    loop.exec();
    qDebug() << (m_pSearchDialog->result() == QDialog::Accepted ? "Accepted" : "Rejected");

    // Audio comes before video in the new play list, which replaces the old one.
    const QVector<QString> vecInputs = m_pSearchDialog->audioFiles() + m_pSearchDialog->videoFiles();
    m_vecImageFiles = m_pSearchDialog->artworkFiles();
    m_vecTextFiles = m_pSearchDialog->textFiles();
    m_vecUnsuportedFiles = m_pSearchDialog->unsuportedFiles();
    m_pModel->setPlayList(QStringList(vecInputs.begin(), vecInputs.end()));
    // What the search could not read is named, never left out in silence.
    if (!m_pSearchDialog->unreadable().isEmpty()) {
        ErrorsDialog errors(this);
        errors.setText(m_pSearchDialog->unreadable());
        errors.resize(width(), height() / 3);
        errors.open();
        QEventLoop errorsLoop;
        connect(&errors, SIGNAL(finished(int)), &errorsLoop, SLOT(quit()));
        errorsLoop.exec();
    }
    // Cleared only after the errors dialog closes, so queued opens also wait through it.
    m_bIntakeRunning = false;
}

void MainPage::slotFileOpenRequest(const QString& path)
{
    // Restarting the timer on each request gathers a burst of requests into one intake when it
    // fires.
    m_lstPendingUrls.append(MTools::LocalFileUrl::fromPath(path));
    m_pOpenTimer->stop();
    m_pOpenTimer->start();
}

void MainPage::slotOpenFiles()
{
    // Requests that arrive during an intake wait for its end; the timer keeps polling.
    if (m_bIntakeRunning)
        return;
    m_pOpenTimer->stop();
    // A copy, since m_lstPendingUrls can grow through slotFileOpenRequest while the intake's loop
    // runs.
    const QList<QUrl> lstUrls = m_lstPendingUrls;
    openFiles(lstUrls);
    m_lstPendingUrls.clear();
}

void MainPage::openFiles(const QList<QUrl>& urls)
{
    // Whether anything is pending is judged by m_lstPendingUrls, not by urls.
    if (m_lstPendingUrls.isEmpty())
        return;
    slotFilesDropped(urls);
}

bool MainPage::isDefaultDestination() const
{
    // Only other destinations need bookmark access started before a run and stopped after it.
    return destinationPath() == VUVararer::App::theApp()->musicDirectory(false);
}

void MainPage::slotDoIt()
{
    if (isRunAlive()) {
        qDebug() << "Convert refused: the previous run has not ended yet";
        return;
    }
    const QString strDestination = destinationPath();
    if (!isDefaultDestination()) {
        // Access started here is stopped at the failed check below, in slotDone, or in endRun when
        // the run never began.
        m_pBookmark->resolvingBookmark();
        m_pBookmark->startAccessingBookmark();
        const QFileInfo destination(strDestination);
        // The folder must be a directory that can be written and entered.
        if (!destination.isDir() || !destination.isWritable() || !destination.isExecutable()) {
            m_pBookmark->stopAccessingBookmark();
            QMessageBox box(QMessageBox::Critical, tr("Error"),
                            tr("Can not access the destination folder.\nPlease verify the destination."),
                            QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return;
        }
    }

    // The run has no parent; releaseRun frees it with deleteLater.
    auto* pRun = new BatchRun;
    m_pRun = pRun;
    // Reset so a quit during this run asks its question again.
    m_bStopRequested = false;
    connect(pRun, SIGNAL(finished(QString)), this, SLOT(slotDone(QString)));

    BatchWorker* pWorker = pRun->worker();
    pWorker->setSettings(AppSettingsDialog::targetFormat());
    pWorker->setInputFiles(m_pModel->playList().toVector());
    pWorker->setInputDurations(m_pModel->measuredSeconds());
    pWorker->setImageFiles(m_vecImageFiles);
    pWorker->setTextFiles(m_vecTextFiles);
    pWorker->setUnsuportedFiles(m_vecUnsuportedFiles);
    pWorker->setDroppedUrls(m_lstDroppedUrls);
    slotUpdateInfo();

    BatchDialog dialog(this);
    dialog.setWindowOpacity(0.93);
    dialog.setFixedSize(size());
    // Lets the quit path parent its question to this dialog and show the stopping state.
    m_pBatchDialog = &dialog;
    // The shortcut lives on the dialog because it holds focus while the run lasts.
    auto* pQuit = new QShortcut(QKeySequence::Quit, &dialog);
    connect(pQuit, SIGNAL(activated()), this, SLOT(slotQuitRequested()));
    dialog.open();

    QEventLoop loop;
    connect(&dialog, SIGNAL(finished(int)), &loop, SLOT(quit()));
    connect(&dialog, SIGNAL(paused(bool)), this, SLOT(slotPauseConvertion(bool)));
    connect(&dialog, SIGNAL(stop()), this, SLOT(slotStopConvertion()));
    connect(pRun, SIGNAL(totalProgress(int)), &dialog, SLOT(slotProgressChanged(int)));
    connect(pRun, SIGNAL(fileProgress(int)), &dialog, SLOT(slotFileProgressChanged(int)));
    connect(pRun, SIGNAL(currentFile(QString)), &dialog, SLOT(slotShowCurrentFile(QString)));
    connect(pRun, SIGNAL(errorsLog(QString)), &dialog, SLOT(slotSetErrors(QString)));
    connect(pRun, SIGNAL(notEnoughtFreeSpace()), &dialog, SLOT(slotNotEnoughtFreeSpace()));
    // Stopping before this delay runs out makes stop or cancel return false in endRun.
    pRun->start(1500);
    // Returns when the batch dialog finishes; the dialog is destroyed at the end of this scope.
    loop.exec();
}

void MainPage::slotDone(const QString& runFolder)
{
    // The run that ended, not whatever run is current by now; Convert is back before any window shows.
    if (auto* pRun = qobject_cast<BatchRun*>(sender()))
        releaseRun(pRun);

    // A run ended on the way out leaves no folder window, bell or review request behind.
    if (AppSettingsDialog::openFolderAfter() && !m_bQuitAfterRun)
        Os::openFolderAndSelectFile(runFolder);
    if (AppSettingsDialog::playSoundAfter() && !m_bQuitAfterRun)
        ZADovuzIdida::AudioPlayer::instance()->play(
            VUVararer::App::theApp()->bundleResourcePath() + QStringLiteral("bell.wav"), false);
    if (!isDefaultDestination()) {
        m_pBookmark->resolvingBookmark();
        m_pBookmark->stopAccessingBookmark();
    }
    if (!m_bQuitAfterRun)
        Os::requestReview(false);
}

void MainPage::releaseRun(BatchRun* pRun)
{
    // Clears only a run that is still current, so a newer run keeps its pointer.
    if (m_pRun == pRun)
        m_pRun = nullptr;
    // Deferred, since the run may be the sender of the signal being handled.
    pRun->deleteLater();
    slotUpdateInfo();
    // With quit pending, the app exits as soon as the last run is released.
    if (m_bQuitAfterRun && !isRunAlive())
        quitApplication();
}

void MainPage::slotPauseConvertion(bool paused)
{
    if (m_pRun)
        m_pRun->pause(paused);
}

void MainPage::slotStopConvertion() { endRun(false); }

void MainPage::endRun(bool bCancel)
{
    BatchRun* pRun = m_pRun.data();
    if (!pRun)
        return;
    // Marks the stop so slotQuitRequested does not ask again during this run.
    m_bStopRequested = true;
    slotUpdateInfo();
    // A false return means the run had not started, so no finished signal frees it and it is
    // released here.
    if (!(bCancel ? pRun->cancel() : pRun->stop())) {
        // Stopped before the delayed start: nothing ran, nothing is written.
        if (!isDefaultDestination()) {
            m_pBookmark->resolvingBookmark();
            m_pBookmark->stopAccessingBookmark();
        }
        releaseRun(pRun);
    }
}

void MainPage::slotShowSettings()
{
    AppSettingsDialog dialog(m_pcmdSettings);
    dialog.open();
    QEventLoop loop;
    connect(&dialog, SIGNAL(finished(int)), &loop, SLOT(quit()));
    loop.exec();
}

void MainPage::slotQuitRequested()
{
    // Further quit requests are ignored once quitting is under way.
    if (m_bQuitAfterRun)
        return;
    if (isRunAlive() && !m_bStopRequested) {
        QWidget* pParent = m_pBatchDialog ? static_cast<QWidget*>(m_pBatchDialog.data()) : this;
        // No comes first in the frame's box and so is its default button.
        const int answer = VUVararer::MMessageBox::question(
            pParent, tr("Quit"),
            tr("A conversion is running.\nStop it and quit? The file being converted is finished first."),
            VUVararer::MMessageBox::Yes | VUVararer::MMessageBox::No);
        // Rechecked because the question's own loop can let another path begin quitting meanwhile.
        if (answer != VUVararer::MMessageBox::Yes || m_bQuitAfterRun)
            return;
    }
    slotStopAndQuit();
}

void MainPage::slotStopAndQuit() { endRunAndQuit(false); }

void MainPage::slotCancelAndQuit() { endRunAndQuit(true); }

void MainPage::endRunAndQuit(bool bCancel)
{
    // Set before endRun so that releaseRun, called at once or from slotDone, quits the app.
    m_bQuitAfterRun = true;
    if (!isRunAlive()) {
        quitApplication();
        return;
    }
    if (m_pBatchDialog)
        m_pBatchDialog->slotShowStopping();
    endRun(bCancel);
}

void MainPage::closeEvent(QCloseEvent* event)
{
    if (!isRunAlive()) {
        VUVararer::PromoMainPage::closeEvent(event);
        return;
    }
    // The window stays open; the app quits once the run ends, or the question is declined.
    event->ignore();
    slotQuitRequested();
}

void MainPage::quitApplication() { QCoreApplication::quit(); }
