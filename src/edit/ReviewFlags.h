#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace kvam {

// Writes the three review flags of the record zjhm as a change of their own:
// one UPDATE of only the flag columns, with the history source 审核标志, so a
// flag never overwrites another clerk's edit of the other fields and an
// editor's save never overwrites a flag. An empty text stores NULL. False
// with *error when the database fails; *found false (nothing written) when
// no record has the number.
bool writeReviewFlags(QSqlDatabase db, const QString &zjhm, const QVariant &shbz, const QVariant &psbz,
                      const QVariant &zkbz, bool &found, QString *error = nullptr);

} // namespace kvam
