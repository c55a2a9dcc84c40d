#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>

namespace kvam {

// Registers the SQL function kvam_order(x) on an SQLite connection: the key
// by which the grid orders a column as the clerk reads it. A text orders by
// its GBK bytes, which puts the common characters in pinyin order (the order
// of the office's old code page); a number stays a number; NULL first.
// False when the connection is no SQLite connection.
bool registerDisplayOrder(const QSqlDatabase &db);

// The key kvam_order gives a text (UTF-8): its GBK bytes, '?' for a
// character GBK lacks.
QByteArray displayOrderKey(QByteArrayView utf8);

} // namespace kvam
