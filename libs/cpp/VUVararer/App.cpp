/*
 * Sets up the application object: it installs the file-name codec, names the organization and
 * application, tests for a first start, and then fixes the work and support folders, the INI
 * settings, the resource path and the legal notice. Functions queued through registerFunction then
 * run, and files named on the command line are posted as open events. event turns those events
 * into fileOpenRequest, and notify emits activity signals before normal delivery. The order inside
 * the constructor carries meaning: the codec comes before any path is read, and the names come
 * before any folder is looked up.
 */
#include "App.h"

#include <VUVararer/BuildConfig.h>

#include <MTools/FileNameCodec.h>

#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QSettings>

namespace VUVararer {

// Filled by registerFunction before an App exists; each App runs the functions in the order they
// were registered.
QList<App::RegisteredFunction> App::sm_lstRegisteredFunctions;

App::App(int& argc, char** argv, const QString& organizationName, const QString& applicationName)
    : QApplication(argc, argv)
{
    // Before the arguments, settings and folders are read: names that are not UTF-8 keep their bytes.
    MTools::FileNameCodec::install();
    // The names go first so that the first-start test looks at this application's folders, not at
    // folders named after the executable; nothing has been created yet.
    QCoreApplication::setOrganizationName(organizationName);
    QCoreApplication::setApplicationName(applicationName);
    m_bFirstStart = isFirstStartInternal();

    m_strSaveDirPath = workDirectory(true);
    m_strOpenDirPath = m_strSaveDirPath;

    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Any QSettings made elsewhere without a file name now uses INI files under the support
    // folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, supportDirectory(true));
    // Parented to the App, so Qt deletes it with the App; the file is INI despite its name.
    m_pSettings = new QSettings(supportDirectory(true) + QStringLiteral("settings.plist"), QSettings::IniFormat, this);

    m_strBundleResourcePath = computeBundleResourcePath();

    m_strLegalNotices = tr("<H3>This Application Uses:</H3>");
    m_strLegalNotices += QStringLiteral("Qt ") + QString::number(QT_VERSION_MAJOR) + QStringLiteral(" Toolkit<BR>");
    m_strLegalNotices += QStringLiteral("under LGPLv3 <A HREF=\"file://") + m_strBundleResourcePath +
                         QStringLiteral("LICENSE.LGPL\">(more)</A><BR>");
    m_strLegalNotices += QStringLiteral("the Qt source code is available on<br>");
    m_strLegalNotices += QStringLiteral("<A HREF=\"https://www.qt.io\">https://www.qt.io</A><BR>");

    // A copy is iterated, so a function that registers another while running cannot change the
    // list in the loop; the new one runs only for a later App.
    const QList<RegisteredFunction> lstFunctions = sm_lstRegisteredFunctions;
    for (RegisteredFunction function : lstFunctions)
        function();
    initAppsIds();

    // Posted events are delivered only once the event loop runs, so slots connected to
    // fileOpenRequest after construction still receive them.
    postOpenRequestsFromArguments();

    if (isSigned())
        disableTerminalOuput();
}

App::~App() = default;

// Only valid while the application instance is an App; without one this is null.
App* App::theApp() { return static_cast<App*>(QCoreApplication::instance()); }

void App::registerFunction(RegisteredFunction function) { sm_lstRegisteredFunctions.append(function); }

void App::postOpenRequestsFromArguments()
{
    // File managers hand the files to open as arguments; they arrive as open requests once the loop runs.
    const QStringList lstArguments = arguments().mid(1);
    for (const QString& strArgument : lstArguments) {
        QFileInfo info(strArgument);
        // Arguments that are not existing files, such as options, are skipped; relative names are
        // made absolute against the current folder.
        if (info.exists())
            QCoreApplication::postEvent(this, new QFileOpenEvent(info.absoluteFilePath()));
    }
}

QString App::computeBundleResourcePath()
{
    QString strInstalled =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/trelvanic"));
    // The build-time resource folder is used only when the installed "../share/trelvanic" folder
    // is missing and the build-time one exists; otherwise the installed path is kept even if it is
    // missing.
    if (!QFileInfo::exists(strInstalled) && QFileInfo::exists(QStringLiteral(VUVARARER_RESOURCE_DIR)))
        strInstalled = QDir::cleanPath(QStringLiteral(VUVARARER_RESOURCE_DIR));
    return strInstalled + QLatin1Char('/');
}

void App::setBundleResourcePath(const QString& strPath)
{
    // Ensures a trailing slash, so file names can be appended directly.
    m_strBundleResourcePath = strPath.endsWith(QLatin1Char('/')) ? strPath : strPath + QLatin1Char('/');
}

QString App::bundleResourcePath() const { return m_strBundleResourcePath; }

// Keeps the file's folder rather than the file: "/a/b/x.wav" is stored as "/a/b".
void App::setOpenDirPath(const QString& path) { m_strOpenDirPath = QFileInfo(path).absolutePath(); }

void App::setSaveDirPath(const QString& path) { m_strSaveDirPath = QFileInfo(path).absolutePath(); }

// The "noautoupdate" file is looked up relative to the current working folder.
bool App::isChartAutoUpdateOn() const { return !QFileInfo::exists(QStringLiteral("noautoupdate")); }

bool App::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen) {
        emit fileOpenRequest(static_cast<QFileOpenEvent*>(e)->file());
        // Returning true marks the open request as handled, so QApplication never sees it.
        return true;
    }
    return QApplication::event(e);
}

bool App::notify(QObject* receiver, QEvent* e)
{
    // Runs for every receiver, so one event reaching several objects emits its signal once each
    // time; the base notify still delivers the event afterwards.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        emit mouseButtonPress();
        break;
    case QEvent::ApplicationActivate:
        m_bDeactivated = false;
        emit applicationActivated();
        break;
    case QEvent::ApplicationDeactivate:
        m_bDeactivated = true;
        emit applicationDeactivated();
        break;
    case QEvent::Expose:
        emit applicationExposed();
        break;
    default:
        break;
    }
    return QApplication::notify(receiver, e);
}

void App::slotCheckUpdate() { qDebug("Not implemented"); }

} // namespace VUVararer
