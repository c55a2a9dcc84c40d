/*
 * Builds the current selection from a GBK file or from lines, and checks that the condition,
 * converted to SQLite's dialect, is exactly one expression. It can also have the database prepare
 * the condition against grjbxx00. fromFile checks that the file exists, its size, that it can be
 * read and its encoding, then hands the lines to fromLines. Every failure goes through fail(),
 * which records a fault kind, a message for the clerk and a detail for the log, and drops the
 * lines. verify() and refuse() can make a selection that was valid invalid later.
 */
#include "data/CurrentSelection.h"

#include "app/untGlobal.h"
#include "data/Database.h"
#include "platform/GbkText.h"
#include "platform/SqlDialect.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

namespace {

// The builder writes a few lines; a file beyond this is no condition of ours.
constexpr qint64 MaxConditionBytes = 1 << 20;

// Index after the span that starts at `from` (just after the opening mark)
// and ends with `close`; a doubled close mark stays inside when `doubled`.
// -1 when the text ends first.
qsizetype spanEnd(const QString &sql, qsizetype from, QChar close, bool doubled)
{
    for (qsizetype i = from; i < sql.size(); ++i) {
        if (sql.at(i) != close)
            continue;
        // With doubled set, two close marks in a row are an escaped mark and are skipped as a
        // pair. So 'it''s' ends just after its last quote.
        if (doubled && i + 1 < sql.size() && sql.at(i + 1) == close) {
            ++i;
            continue;
        }
        // The index just past the close mark, so the caller resumes after the span.
        return i + 1;
    }
    return -1;
}

// What makes the condition (in SQLite's dialect, as SQLite will read it) more
// or less than one expression; empty when nothing does.
QString expressionFault(const QString &sql)
{
    int depth = 0;
    bool empty = true;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        // A line comment runs to the newline, or to the end of the text. One that is not closed by
        // a newline is not a fault.
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end + 1;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return QStringLiteral("注释“/*”没有结束");
            i = end + 2;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        empty = false;
        // Quoted spans are skipped whole, so a ';' or a parenthesis inside a string or a quoted
        // name is not counted. '[' closes at the first ']', with no doubling.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = spanEnd(sql, i + 1, close, c != QLatin1Char('['));
            if (end < 0)
                return QStringLiteral("引号或方括号没有结束");
            i = end;
            continue;
        }
        // Outside quotes and comments, a ';' would let a second statement follow the condition.
        if (c == QLatin1Char(';'))
            return QStringLiteral("有分号“;”，只能有一个条件");
        if (c.unicode() == 0)
            return QStringLiteral("有空字符");
        if (c == QLatin1Char('('))
            ++depth;
        // A ')' that takes depth below zero would close the "(" that expressionLines puts around
        // the condition. For example "a=1) or (1=1" would turn any condition around it into "or
        // 1=1".
        if (c == QLatin1Char(')') && --depth < 0)
            return QStringLiteral("右括号多于左括号");
        ++i;
    }
    // A text of only spaces and comments never clears empty.
    if (empty)
        return QStringLiteral("没有条件");
    if (depth != 0)
        return QStringLiteral("左括号多于右括号");
    return {};
}

QString invalidMessage(const QString &source, const QString &reason)
{
    return QStringLiteral("查询条件文件") + source + QStringLiteral("中的条件无效（") + reason
           + QStringLiteral("），请重新定制查询");
}

} // namespace

CurrentSelection CurrentSelection::fromFile(const QString &file)
{
    const QFileInfo info(file);
    const QString source = info.fileName();
    CurrentSelection selection;
    selection.m_source = source;
    if (!info.exists()) {
        selection.fail(
            Fault::NoCondition,
            QStringLiteral("尚未选定查询条件，请先点“查询定制”选定要查询的记录（勾选“查询全部”则选定全部记录）"),
            QStringLiteral("%1 does not exist").arg(file));
        return selection;
    }
    // Checked before reading, so a large file is never loaded into memory.
    if (info.size() > MaxConditionBytes) {
        selection.fail(Fault::Invalid, invalidMessage(source, QStringLiteral("文件过大")),
                       QStringLiteral("%1 holds %2 bytes").arg(file).arg(info.size()));
        return selection;
    }
    bool read = false;
    const QStringList lines = readGbkLines(file, &read);
    if (!read) {
        selection.fail(Fault::Unreadable,
                       QStringLiteral("无法读取查询条件文件") + source + QStringLiteral("，请重新定制查询"),
                       QStringLiteral("cannot read %1").arg(file));
        return selection;
    }
    // A file saved in another encoding would select no one without a word.
    for (const QString &line : lines) {
        if (line.contains(QChar::ReplacementCharacter)) {
            selection.fail(Fault::Invalid, invalidMessage(source, QStringLiteral("不是GBK文本")),
                           QStringLiteral("%1 holds bytes that are not GBK").arg(file));
            return selection;
        }
    }
    return fromLines(lines, source);
}

CurrentSelection CurrentSelection::fromLines(const QStringList &lines, const QString &source)
{
    CurrentSelection selection;
    selection.m_source = source;
    // Checked on the SQLite text because that is what SQLite parses. The detail keeps the original
    // Jet lines.
    const QString reason = expressionFault(jetToSqlite(lines.join(QLatin1Char('\n'))));
    if (!reason.isEmpty()) {
        selection.fail(Fault::Invalid, invalidMessage(source, reason), lines.join(QLatin1Char('\n')));
        return selection;
    }
    selection.m_lines = lines;
    return selection;
}

CurrentSelection CurrentSelection::everyRecord() { return fromLines({QStringLiteral(" 1=1 ")}); }

QStringList CurrentSelection::expressionLines() const
{
    if (!isValid())
        return {};
    // The parentheses keep an "or" in the condition from leaking into the reader's surrounding
    // "and" or "not". For example the export's "not ( a or b )".
    return QStringList{QStringLiteral("(")} + m_lines + QStringList{QStringLiteral(")")};
}

bool CurrentSelection::verify(const QSqlDatabase &db)
{
    if (!isValid())
        return false;
    QSqlQuery probe(db);
    const QString sql =
        QStringLiteral("select count(*) from grjbxx00 where ") + jetToSqlite(expressionLines().join(QLatin1Char('\n')));
    // Only prepared, never stepped, so names and syntax are checked without scanning a row.
    if (probe.prepare(sql))
        return true;
    fail(Fault::Invalid, invalidMessage(m_source, QStringLiteral("数据库不能执行此条件")),
         probe.lastError().text() + QLatin1Char('\n') + m_lines.join(QLatin1Char('\n')));
    return false;
}

bool CurrentSelection::verify()
{
    if (!isValid())
        return false;
    // A fixed name: openSqlite first closes any connection left under it.
    const QString name = QStringLiteral("kvam-selection-check");
    bool ok = false;
    {
        QString error;
        QSqlDatabase db = openSqlite(name, DataSourceOf(ConnectionString), {.readOnly = true}, &error);
        if (db.isOpen()) {
            ok = verify(db);
        } else {
            // The reader opening the same database reports that itself.
            ok = true;
        }
    }
    closeSqlite(name);
    return ok;
}

void CurrentSelection::refuse(const QString &reason, const QString &detail)
{
    // Like the other refusals, the detail is followed by the condition's lines.
    fail(Fault::Invalid, invalidMessage(m_source, reason),
         detail + QLatin1Char('\n') + m_lines.join(QLatin1Char('\n')));
}

void CurrentSelection::fail(Fault fault, const QString &message, const QString &detail)
{
    m_fault = fault;
    m_message = message;
    m_detail = detail;
    // Nothing of a refused condition stays behind to be used.
    m_lines.clear();
}

} // namespace kvam
