/*
 * Builds the main page: a fixed-height stack that shows either the drop area or the play page, the
 * track list with a file-count footer, a destination row, and a centred row with the Settings and
 * Convert buttons. The destination folder lives in the app settings, falls back to the music
 * directory, and is shown with its sandbox container part removed; the combo box's first item
 * shows it and the other two act on it. The window size is read from settings when the page is
 * built and written back when it is destroyed. slotUpdateInfo() keeps the count and the Convert
 * button in step with the list and the run's state.
 */
#include "MainPage.h"

#include "ListView.h"
#include "PathComboBox.h"

#include <core/BatchRun.h>
#include <core/BatchWorker.h>

#include <MTools/LocalFileUrl.h>
#include <VUVararer/App.h>
#include <VUVararer/Os.h>
#include <VUVararer/SimpleBookmark.h>
#include <VUVararer/Widgets/DropWidget.h>
#include <VUVararer/Widgets/PromoMenuBar.h>
#include <ZADovuzIdida/AudioPlayer.h>
#include <ZADovuzIdida/MediaSearchDialog.h>
#include <ZADovuzIdida/PlayListModel.h>

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kDestinationKey = "DestinationPath";
const char* const kWidthKey = "Width";
const char* const kHeightKey = "Height";

} // namespace

MainPage::MainPage(QWidget* parent) : VUVararer::PromoMainPage(parent, true)
{
    setMinimumWidth(420);
    m_pBookmark = new VUVararer::SimpleBookmark(this);
    setObjectName(QStringLiteral("MainPage"));

    m_pDropArea = new VUVararer::DropWidget;
    connect(m_pDropArea, SIGNAL(dropped(QList<QUrl>)), this, SLOT(slotFilesDropped(QList<QUrl>)));
    // Keeps the drop area up after a drop so more files can be added.
    m_pDropArea->setHideAfterDrop(false);
    m_pDropArea->setOpenMode(VUVararer::DropWidget::OpenFolder);
    m_pDropArea->setFixedHeight(140);
    m_pDropArea->setButtonText(tr("Click to open the folder with audio/video files"));
    m_pDropArea->setAreaText(
        tr("<H2><center>Drop the audio/video files<br>and folders here<br><bold>+</bold></center></H2>"));

    // Reads the stored destination, so the combo box starts with the saved folder.
    QWidget* pDestinationRow = createDestinationRow();

    m_plblInfo = new QLabel;
    m_plblInfo->setObjectName(QStringLiteral("InfoLabel"));

    // m_plstTracks and m_pModel are first used after this call.
    createTrackList();
    QWidget* pButtonRow = createButtonRow();

    m_plstTracks->setFooter(m_plblInfo);

    // Only a reset and a removal refresh the count through these connections.
    connect(m_pModel, SIGNAL(modelReset()), this, SLOT(slotUpdateInfo()));
    connect(m_pModel, SIGNAL(rowsRemoved(QModelIndex, int, int)), this, SLOT(slotUpdateInfo()));

    // Configured but not started here; once running, it calls slotOpenFiles() every 100 ms.
    m_pOpenTimer = new QTimer(this);
    m_pOpenTimer->setInterval(100);
    connect(m_pOpenTimer, SIGNAL(timeout()), this, SLOT(slotOpenFiles()));
    connect(VUVararer::App::theApp(), SIGNAL(fileOpenRequest(QString)), this, SLOT(slotFileOpenRequest(QString)));

    m_pSearchDialog = new ZADovuzIdida::MediaSearchDialog(this);

    m_pPlayTimer = new QTimer(this);
    m_pPlayTimer->setInterval(1000);
    connect(m_pPlayTimer, SIGNAL(timeout()), this, SLOT(slotUpdatePlayInfo()));
    m_pwgtPlayPage = createPlayPage();
    createPopupMenu();

    // Same 140 px as the drop area, so changing pages keeps the layout height.
    m_pstkModes = new QStackedWidget;
    m_pstkModes->setObjectName(QStringLiteral("m_pstkModes"));
    m_pstkModes->setFixedHeight(140);
    m_pstkModes->addWidget(m_pDropArea);
    m_pstkModes->addWidget(m_pwgtPlayPage);

    auto* pModesBox = new QVBoxLayout;
    pModesBox->setContentsMargins(2, 2, 2, 2);
    pModesBox->addWidget(m_pstkModes);

    auto* pLayout = new QVBoxLayout;
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(promoMenuBar());
    pLayout->addLayout(pModesBox);
    pLayout->addWidget(m_plstTracks);
    pLayout->addWidget(pDestinationRow);
    pLayout->addWidget(pButtonRow);
    setLayout(pLayout);

    VUVararer::App* pApp = VUVararer::App::theApp();
    // Defaults to 370 by 600; a width below the 420 minimum set above is raised to 420.
    resize(pApp->settingsValue(kWidthKey, 370).toInt(), pApp->settingsValue(kHeightKey, 600).toInt());
    m_pstkModes->setCurrentWidget(m_pDropArea);
    ZADovuzIdida::AudioPlayer::instance()->setVolume(100.0);
    // The menu's Quit and the platform's quit shortcut ask first while a run is alive.
    connect(this, SIGNAL(quitApp()), this, SLOT(slotQuitRequested()));
    auto* pQuit = new QShortcut(QKeySequence::Quit, this);
    connect(pQuit, SIGNAL(activated()), this, SLOT(slotQuitRequested()));
    // Sets the label and button before any model signal arrives.
    slotUpdateInfo();
}

MainPage::~MainPage()
{
    // A full-screen size is never stored, so the next launch gets the last windowed size.
    if (!isFullScreen()) {
        VUVararer::App* pApp = VUVararer::App::theApp();
        pApp->setSettingsValue(kWidthKey, width());
        pApp->setSettingsValue(kHeightKey, height());
    }
    // No thread may write files once the window is gone: the current file and running encodes are finished.
    delete m_pRun.data();
}

QWidget* MainPage::createDestinationRow()
{
    m_pcbxDestination = new PathComboBox;
    m_pcbxDestination->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* pcmdBrowse = new QPushButton;
    pcmdBrowse->setFlat(true);
    pcmdBrowse->setMinimumHeight(32);
    pcmdBrowse->setObjectName(QStringLiteral("BrowseButton"));
    pcmdBrowse->setToolTip(tr("Opens the destination folder in finder"));
    connect(pcmdBrowse, SIGNAL(clicked()), this, SLOT(slotGotoFilesLocation()));

    // Item order matters: slotDestinationActivated() acts on the index, 1 for choosing and 2 for
    // reset; the data values repeat it.
    m_pcbxDestination->addItem(sandboxToRealDir(destinationPath()), 0);
    m_pcbxDestination->addItem(QStringLiteral("Change destination folder..."), 1);
    m_pcbxDestination->addItem(QStringLiteral("Reset"), 2);
    connect(m_pcbxDestination, SIGNAL(activated(int)), this, SLOT(slotDestinationActivated(int)));

    auto* plblDestination = new QLabel(tr("Destination:"));
    plblDestination->setObjectName(QStringLiteral("SimpleLabel"));

    auto* pRow = new QWidget;
    auto* pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(5, 5, 5, 5);
    pLayout->setSpacing(4);
    pLayout->addWidget(plblDestination);
    pLayout->addWidget(m_pcbxDestination);
    pLayout->addWidget(pcmdBrowse);
    return pRow;
}

QWidget* MainPage::createButtonRow()
{
    m_pcmdConvert = new QPushButton;
    m_pcmdConvert->setFlat(true);
    m_pcmdConvert->setObjectName(QStringLiteral("RunBatchButton"));
    connect(m_pcmdConvert, SIGNAL(clicked()), this, SLOT(slotDoIt()));
    m_pcmdSettings = new QPushButton;
    m_pcmdSettings->setFlat(true);
    m_pcmdSettings->setObjectName(QStringLiteral("ExportSettingsButton"));
    connect(m_pcmdSettings, SIGNAL(clicked()), this, SLOT(slotShowSettings()));

    auto* pRow = new QWidget;
    auto* pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(8, 8, 8, 8);
    pLayout->setSpacing(3);
    pLayout->addStretch(1);
    pLayout->addWidget(m_pcmdSettings);
    pLayout->addWidget(m_pcmdConvert);
    pLayout->addStretch(1);
    return pRow;
}

QString MainPage::destinationPath() const
{
    VUVararer::App* pApp = VUVararer::App::theApp();
    const QVariant value = pApp->settingsValue(kDestinationKey);
    return value.isValid() ? value.toString() : pApp->musicDirectory(true);
}

void MainPage::setDestinationPath(const QString& path)
{
    QString strPath = path;
    // Stored with one trailing slash: /tmp/out becomes /tmp/out/, and /tmp/out/ stays as it is.
    if (!strPath.endsWith(QLatin1Char('/')))
        strPath += QLatin1Char('/');
    VUVararer::App::theApp()->setSettingsValue(kDestinationKey, strPath);
}

QString MainPage::sandboxToRealDir(const QString& path)
{
    // Only the container pattern <home>/Library/Containers/com.zembrel.<app>/Data/ is rewritten.
    static const QRegularExpression container(QStringLiteral("/Library/Containers/com\\.zembrel\\.[^/]*/Data(?=/|$)"));
    QString strPath = path;
    // Every match is removed; the lookahead keeps Data a whole segment, so .../Data/Music and a
    // path ending in /Data match but .../Data2 does not; for example
    // <home>/Library/Containers/<matching id>/Data/Music becomes <home>/Music/.
    strPath.replace(container, QString());
    if (!strPath.endsWith(QLatin1Char('/')))
        strPath += QLatin1Char('/');
    return strPath;
}

void MainPage::refreshDestinationBox()
{
    // Back to index 0, so the box shows the folder rather than the action item just picked.
    m_pcbxDestination->setCurrentIndex(0);
    m_pcbxDestination->setItemText(0, sandboxToRealDir(destinationPath()));
}

void MainPage::slotDestinationActivated(int index)
{
    // Index 0 changes nothing and only refreshes the box.
    if (index == 2) {
        setDestinationPath(VUVararer::App::theApp()->musicDirectory(true));
    } else if (index == 1) {
        const QString strFolder = QFileDialog::getExistingDirectory(this, tr("Set destination folder"),
                                                                    destinationPath(), QFileDialog::ShowDirsOnly);
        // A cancelled dialog gives an empty string and leaves the setting as it was.
        if (!strFolder.isEmpty()) {
            setDestinationPath(strFolder);
            // The bookmark is made from the stored form, trailing slash included.
            m_pBookmark->createBookmark(MTools::LocalFileUrl::fromPath(destinationPath()));
        }
    }
    refreshDestinationBox();
}

void MainPage::slotGotoFilesLocation() { Os::openFolderAndSelectFile(destinationPath()); }

void MainPage::slotUpdateInfo()
{
    const int nCount = m_pModel->rowCount();
    // A stopped run still finishes its file; the button says so until the run has ended.
    m_pcmdConvert->setText(isRunAlive() && m_bStopRequested ? tr("Stopping…") : QStringLiteral("Convert"));
    // Disabled for an empty list and for as long as a run is alive.
    m_pcmdConvert->setEnabled(nCount != 0 && !isRunAlive());
    // Plural except for exactly one: 0 media files, 1 media file, 2 media files.
    m_plblInfo->setText(QStringLiteral("<H2><CENTER>") + QString::number(nCount) + QStringLiteral(" media file") +
                        (nCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral("</CENTER></H2>"));
}

// Errors reaching this slot are dropped without a message.
void MainPage::slotError(const QString&) {}

void MainPage::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
