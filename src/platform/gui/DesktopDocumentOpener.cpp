/*
 * Opens a path through an injectable launcher, which defaults to QDesktopServices::openUrl. When
 * the launch fails for an existing file, the user is asked whether to open the containing folder
 * instead.
 */
#include "platform/gui/DesktopDocumentOpener.h"

#include "platform/Ui.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace kvam {

DesktopDocumentOpener::DesktopDocumentOpener() : DesktopDocumentOpener(&QDesktopServices::openUrl) {}

DesktopDocumentOpener::DesktopDocumentOpener(Launcher launch) : m_launch(std::move(launch)) {}

QString DesktopDocumentOpener::notOpenedQuestion(const QString &path)
{
    return QStringLiteral("文件已生成：\n") + QDir::toNativeSeparators(path)
           + QStringLiteral("\n但本机没有可以打开它的程序。是否打开文件所在的文件夹？");
}

bool DesktopDocumentOpener::open(const QString &path)
{
    if (m_launch(QUrl::fromLocalFile(path)))
        return true;
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    // The file exists, so true is returned whether the user declines or the folder fails to open;
    // only a path that is not a file reports false.
    if (askYesNo(notOpenedQuestion(file.absoluteFilePath())))
        m_launch(QUrl::fromLocalFile(file.absolutePath()));
    return true;
}

} // namespace kvam
