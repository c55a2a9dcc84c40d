#include "reports/office/GeneratedDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kvam {

namespace {

const QString prefix = QStringLiteral("kvam-");

bool isGeneratedName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^kvam-\\d{8}-\\d{6}-\\d+\\.(xlsx|docx)$"));
    return pattern.match(name).hasMatch();
}

// The lock files office programs keep beside a document they have open:
// LibreOffice's ".~lock.NAME#", and the owner file "~$NAME" of the Windows
// office programs and WPS, which drop the name's first two characters when
// it is long.
bool isOpenInAnOfficeProgram(const QDir &dir, const QString &name)
{
    for (const QString &lock :
         {QStringLiteral(".~lock.") + name + u'#', QStringLiteral("~$") + name, QStringLiteral("~$") + name.mid(2)}) {
        if (QFileInfo::exists(dir.filePath(lock)))
            return true;
    }
    return false;
}

} // namespace

QString newGeneratedDocumentPath(const QString &tempDir, const QString &suffix)
{
    const QDir temp(tempDir);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path;
    for (int n = 1; path.isEmpty() || QFileInfo::exists(path); ++n)
        path = temp.filePath(prefix + QStringLiteral("%1-%2%3").arg(stamp).arg(n).arg(suffix));
    return path;
}

int removeOldGeneratedDocuments(const QString &tempDir, int maxAgeDays, const QDateTime &now)
{
    const QDir temp(tempDir);
    const QDateTime oldest = now.addDays(-maxAgeDays);
    int removed = 0;
    const QFileInfoList files = temp.entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        if (!isGeneratedName(file.fileName()) || file.lastModified() >= oldest
            || isOpenInAnOfficeProgram(temp, file.fileName()))
            continue;
        removed += QFile::remove(file.filePath()) ? 1 : 0;
    }
    return removed;
}

} // namespace kvam
