#pragma once

#include "data/ResultKeys.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

namespace kvam {

// The identity numbers of the grid's result on the server, in the order the
// file gives the same rows: the statement's own order, or sorted by an
// expression as the file's kvam_order sorts it (NULL first, then numbers,
// then texts by their GBK bytes), ties by identity number in bytes, both in
// the one direction. The server's collations know nothing of GBK, so the
// sort is the program's.
class ServerResultKeys {
public:
    // What a value of orderBy is sorted as (a code's name for its code).
    using Decode = std::function<QVariant(const QVariant &)>;

    // orderBy empty: the statement's order.
    static bool read(const QSqlDatabase &db, const QString &statement, const QString &orderBy, Qt::SortOrder direction,
                     ResultKeys &keys, QString *error, const Decode &decode = {});
};

} // namespace kvam
