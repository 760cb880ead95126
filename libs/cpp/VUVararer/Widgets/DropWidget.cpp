/*
 * Turns the files a user drops or picks with its button into a list of local-file URLs. Drags are
 * accepted only when they carry at least one local file. Both the drop and the button end in
 * deliver, which stores the list, emits dropped and may hide the widget. m_eOpenMode chooses
 * between a folder dialog and a file dialog.
 */
#include "DropWidget.h"

#include "AppMenu.h"

#include <MTools/LocalFileUrl.h>
#include <VUVararer/FileDialog.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace VUVararer {

DropWidget::DropWidget(QWidget* parent) : Label(parent)
{
    setAcceptDrops(true);
    setRetinaPixmap(QPixmap(QStringLiteral(":/droparea.png")));
    setObjectName(QStringLiteral("DropArea"));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setText(tr("<H1>Drop the photos here</H1>"));

    // The button has no parent yet; it gets one when the layout holding it is set on this widget
    // at the end of the constructor.
    m_pcmdOpen = new QPushButton(tr("Click to open the photos"));
    m_pcmdOpen->setObjectName(QStringLiteral("PushButton"));
    m_pcmdOpen->setIcon(AppMenu::resourceIcon(QStringLiteral(":/openfiles.png")));
    m_pcmdOpen->setFixedHeight(32);
    connect(m_pcmdOpen, SIGNAL(clicked()), this, SLOT(slotOpenClicked()));

    auto* pColumn = new QVBoxLayout;
    // The stretch above the button pushes it to the bottom of the label.
    pColumn->addStretch(1);
    pColumn->addWidget(m_pcmdOpen);
    auto* pLayout = new QHBoxLayout;
    pLayout->addLayout(pColumn);
    setLayout(pLayout);
}

void DropWidget::setButtonText(const QString& text) { m_pcmdOpen->setText(text); }

void DropWidget::setAreaText(const QString& text) { setText(text); }

void DropWidget::hideOpenButton() { m_pcmdOpen->hide(); }

// Keeps only local-file URLs, in their order; e.g. one file URL and one web URL give a list with
// just the file URL.
QList<QUrl> DropWidget::localUrls(const QList<QUrl>& urls)
{
    QList<QUrl> lstLocal;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            lstLocal.append(url);
    return lstLocal;
}

void DropWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* pData = event->mimeData();
    // With no local file among the URLs, the proposed action is not accepted, so a drag of only
    // web links cannot be dropped here.
    if (pData->hasFormat(QStringLiteral("text/uri-list")) && !localUrls(pData->urls()).isEmpty())
        event->acceptProposedAction();
}

void DropWidget::dropEvent(QDropEvent* event)
{
    const QList<QUrl> lstUrls = localUrls(event->mimeData()->urls());
    // A drop that holds no local file is ignored and nothing is delivered.
    if (lstUrls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    deliver(lstUrls);
}

void DropWidget::slotOpenClicked()
{
    QStringList lstPaths;
    // Folder mode gives at most one path; a cancelled dialog gives none, and nothing is delivered.
    if (m_eOpenMode == OpenFolder) {
        const QString strFolder =
            QFileDialog::getExistingDirectory(this, tr("Open folder"), QString(), QFileDialog::ShowDirsOnly);
        if (!strFolder.isEmpty())
            lstPaths << strFolder;
    } else {
        lstPaths = FileDialog::getOpenFileNames(this, tr("Open files"));
    }
    if (lstPaths.isEmpty())
        return;
    QList<QUrl> lstUrls;
    for (const QString& strPath : qAsConst(lstPaths))
        lstUrls.append(MTools::LocalFileUrl::fromPath(strPath));
    deliver(lstUrls);
}

void DropWidget::deliver(const QList<QUrl>& urls)
{
    // m_lstUrls keeps the last list delivered, whether it came from a drop or from the button.
    m_lstUrls = urls;
    emit dropped(m_lstUrls);
    // With m_bHideAfterDrop set, the widget hides itself after the signal's connected slots have
    // run.
    if (m_bHideAfterDrop)
        hide();
}

} // namespace VUVararer
