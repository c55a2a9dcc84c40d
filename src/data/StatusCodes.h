#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace kvam {

// The codes and names of one of the three review-status tables
// (T_DM_GRJBXX00_SHBZ, _PSBZ, _ZKBZ), trimmed, by code from the last down,
// as the main window's status groups list them; false with *error when the
// table cannot be read.
bool loadStatusCodes(const QSqlDatabase &db, const QString &table, QList<QPair<QString, QString>> &items,
                     QString *error);

} // namespace kvam
