#pragma once

#include <QString>
#include <QStringList>

namespace kvam::test {

// The server of a program directory's data/server.conf pulled into a new
// file there, and tables of it compared with those of databaseFile, every row
// and value: empty when they are the same, else what differs first.
QString pulledDifference(const QString &serverDir, const QString &databaseFile, const QStringList &tables);

} // namespace kvam::test
