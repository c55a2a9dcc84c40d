/*
 * Fills the global code tables from the database, one query per table in a fixed order, each
 * sorted by z_bm in byte order on either backend. Rows are trimmed and handed to
 * TCodeArray::assign; a bad z_dj or a read error leaves the table with the rows read so far, a
 * failed query leaves it as it was, and loading stops with the error text.
 */
#include "data/CodeCacheLoad.h"

#include "data/ByteOrder.h"
#include "data/CodeCache.h"
#include "platform/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

namespace {

// fiveColumns tells whether the query also selects z_sjbm and z_dj; the other tables leave sjbm
// empty and dj at 0.
struct CodeQuery {
    TCodeArray *array;
    const char *firstLine;
    bool fiveColumns;
};

// In this order; a failure leaves the later arrays unread.
const CodeQuery codeQueries[] = {
    {&codeZYJSZG, "select z_bm,z_pym,z_mc,z_sjbm,z_dj from T_DM_GRJBXX00_ZYJSZG", true},
    {&codeZYJSXL, "select z_bm,z_pym,z_mc,z_sjbm,z_dj from T_DM_GRJBXX00_ZYJSXL where z_dj=1 ", true},
    {&codeSBJB, "select z_bm,z_pym,z_mc,z_sjbm,z_dj from T_DM_GRJBXX00_SBJB", true},
    {&codeCSZY, "select z_bm,z_pym,z_mc,z_sjbm,z_dj from T_DM_GRJBXX00_CSZY", true},
    {&codeJSFS, "select z_bm,z_pym,z_mc,z_sjbm,z_dj from T_DM_GRJBXX00_JSFS", true},
    {&codeZCCJ, "select z_bm,z_pym,z_mc,z_sjbm,z_dj from T_DM_GRJBXX00_ZCCJ", true},
    {&codeMZ, "select z_bm,z_pym,z_mc from T_DM_GRJBXX00_MZ ", false},
    {&codeZZMM, "select z_bm,z_pym,z_mc from T_DM_GRJBXX00_ZZMM", false},
    {&codeZJLX, "select z_bm,z_pym,z_mc from T_DM_GRJBXX00_ZJLX", false},
    {&codeXL, "select z_bm,z_pym,z_mc from T_DM_GRJBXX00_XL", false},
    {&codeXW, "select z_bm,z_pym,z_mc from T_DM_GRJBXX00_XW", false},
    {&codeSXZY, "select z_bm,z_pym,z_mc,z_sjbm,z_dj from T_DM_GRJBXX00_SXZY", true},
    {&codeGZDW, "select z_bm,z_pym,z_mc,z_sjbm,z_dj from T_DM_GRJBXX00_GZDW", true},
    {&codeDWXZ, "select z_bm,z_pym,z_mc from T_DM_GRJBXX00_DWXZ", false},
};

// z_dj as an integer; an empty value is 0, anything else that is no whole
// number is a failure.
bool readLevel(const QVariant &value, int &level)
{
    // Example: " 12 " gives 12, an empty or blank value gives 0, and "1.5" or "x" fail.
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        level = 0;
        return true;
    }
    bool ok = false;
    level = text.toInt(&ok);
    return ok;
}

bool load(const QSqlDatabase &db, const CodeQuery &code, QString *error)
{
    // The collation is no Jet text: it goes after the translation.
    const QString text = jetToSqlite(QString::fromLatin1(code.firstLine) + QStringLiteral("\n order by "))
                         + byteOrder(db, QStringLiteral("z_bm"));
    QSqlQuery query(db);
    // The rows are read once from start to end, so earlier rows need not be kept by the query.
    query.setForwardOnly(true);
    if (!query.exec(text)) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    QList<TCodeStructure> rows;
    while (query.next()) {
        TCodeStructure row;
        row.bm = query.value(0).toString().trimmed();
        row.pym = query.value(1).toString().trimmed();
        row.mc = query.value(2).toString().trimmed();
        if (code.fiveColumns) {
            row.sjbm = query.value(3).toString().trimmed();
            if (!readLevel(query.value(4), row.dj)) {
                // What was read so far stays, as with any failure part-way.
                code.array->assign(rows);
                // error may be null: the failure is then told by the return value alone.
                if (error)
                    *error = QStringLiteral("z_dj of %1 is no whole number: %2").arg(row.bm, query.value(4).toString());
                return false;
            }
        }
        rows << row;
    }
    // next() returning false ends both a complete read and a failed one; only lastError tells them
    // apart.
    if (query.lastError().isValid()) {
        code.array->assign(rows);
        if (error)
            *error = query.lastError().text();
        return false;
    }
    code.array->assign(std::move(rows));
    return true;
}

} // namespace

bool LoadCodeCache(const QSqlDatabase &db, QString *error)
{
    // Stops at the first table that fails; error, when not null, then holds that table's message.
    for (const CodeQuery &code : codeQueries) {
        if (!load(db, code, error))
            return false;
    }
    return true;
}

} // namespace kvam
