#include "jet/DatabaseSignature.h"

#include <QFile>

namespace kvam {

DatabaseFileKind databaseFileKind(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return DatabaseFileKind::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return DatabaseFileKind::Unknown;
    const QByteArray head = f.read(32);
    if (head.isEmpty())
        return DatabaseFileKind::Empty;
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return DatabaseFileKind::Sqlite;
    // The engine's name at byte 4, the file format's version at byte 20.
    const QByteArray engine = head.mid(4, 15);
    if (engine == "Standard ACE DB")
        return DatabaseFileKind::OtherJet;
    if (engine != "Standard Jet DB")
        return DatabaseFileKind::Unknown;
    if (head.size() <= 20)
        return DatabaseFileKind::Jet4; // cut short: the reader will say it is damaged
    switch (head.at(20)) {
    case 0:
        return DatabaseFileKind::Jet3;
    case 1:
        return DatabaseFileKind::Jet4;
    default:
        return DatabaseFileKind::OtherJet;
    }
}

} // namespace kvam
