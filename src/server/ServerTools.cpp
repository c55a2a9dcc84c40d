#include "server/ServerTools.h"

#include <QDir>
#include <QStandardPaths>

namespace kvam {

QString serverTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    const QString debian = QStringLiteral("/usr/lib/postgresql");
    const QStringList versions = QDir(debian).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &v : versions) {
        const QString tool =
            QStandardPaths::findExecutable(name, {debian + QLatin1Char('/') + v + QStringLiteral("/bin")});
        if (!tool.isEmpty())
            return tool;
    }
    return {};
}

} // namespace kvam
