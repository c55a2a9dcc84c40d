/*
 * Lists the z_zjhm of each row a statement returns by wrapping the statement in a subquery.
 * Without orderBy, the keys come in the server's row order. With orderBy, each row's value is
 * read, passed through decode when one is given, and made into a SortValue. The rows are then
 * sorted here by compare, and their keys are written out in that order.
 */
#include "server/ServerResultKeys.h"

#include "data/DisplayOrder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace kvam {

namespace {

// A row's sort value as kvam_order makes it on the file.
struct SortValue {
    enum Class { Null, Number, Text } type = Null;
    double number = 0;
    QByteArray key;
    QByteArray zjhm;
};

// Orders by class first (Null < Number < Text), then by number or by displayOrderKey bytes, then
// by z_zjhm bytes, so equal values "11" and "12" come out 11 first ascending. Descending reverses
// the whole comparison, putting texts first and NULLs last.
int compare(const SortValue &a, const SortValue &b)
{
    if (a.type != b.type)
        return a.type < b.type ? -1 : 1;
    if (a.type == SortValue::Number && a.number != b.number)
        return a.number < b.number ? -1 : 1;
    if (a.type == SortValue::Text) {
        if (const int c = a.key.compare(b.key); c != 0)
            return c;
    }
    return a.zjhm.compare(b.zjhm);
}

SortValue sortValue(const QVariant &value, QByteArray zjhm)
{
    SortValue v;
    v.zjhm = std::move(zjhm);
    if (value.isNull())
        return v;
    // Numeric and bool types sort as numbers, with true as 1. Every other type sorts as text by
    // the displayOrderKey of its string form.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        v.type = SortValue::Number;
        v.number = value.toDouble();
        return v;
    default:
        v.type = SortValue::Text;
        v.key = displayOrderKey(value.toString().toUtf8());
        return v;
    }
}

bool fail(const QSqlQuery &query, QString *error)
{
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

bool ServerResultKeys::read(const QSqlDatabase &db, const QString &statement, const QString &orderBy,
                            Qt::SortOrder direction, ResultKeys &keys, QString *error, const Decode &decode)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    keys.clear();
    if (orderBy.isEmpty()) {
        if (!query.exec(QStringLiteral("SELECT z_zjhm FROM (\n%1\n) AS r").arg(statement)))
            return fail(query, error);
        while (query.next())
            keys.append(query.value(0).toString().toUtf8());
        // An error while stepping clears the keys, so no partial list is returned.
        if (query.lastError().isValid()) {
            keys.clear();
            return fail(query, error);
        }
        return true;
    }
    if (!query.exec(QStringLiteral("SELECT z_zjhm, %2 FROM (\n%1\n) AS r").arg(statement, orderBy)))
        return fail(query, error);
    std::vector<SortValue> rows;
    while (query.next())
        rows.push_back(sortValue(decode ? decode(query.value(1)) : query.value(1), query.value(0).toString().toUtf8()));
    // keys is still empty here: it was cleared at the start and is filled only after sorting.
    if (query.lastError().isValid())
        return fail(query, error);
    if (direction == Qt::AscendingOrder)
        std::sort(rows.begin(), rows.end(), [](const SortValue &a, const SortValue &b) { return compare(a, b) < 0; });
    else
        std::sort(rows.begin(), rows.end(), [](const SortValue &a, const SortValue &b) { return compare(a, b) > 0; });
    for (const SortValue &row : rows)
        keys.append(row.zjhm);
    return true;
}

} // namespace kvam
