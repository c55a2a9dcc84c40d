/*
 * Turns the builder's condition rows into the lines of a Jet-dialect condition, and keeps the
 * field table those rows refer to. fillQueryFields loads QueryFields; buildConditionLines looks up
 * each row's field there by its display name and formats the row by that field's type.
 * readWholeNumber and readRealNumber read numeric values leniently, and quoted makes text values
 * into literals. buildConditionLines may write a default connector back into the caller's rows,
 * and it stops at the first row it refuses, returning only the message for that row.
 */
#include "browse/QueryCondition.h"

#include "app/untGlobal.h"
#include "data/CodeCache.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace kvam {

namespace {

// The double quote that delimits Jet text literals; messages also use it to set off names.
const QChar Q = QLatin1Char('"');

// Linear search for the first field whose display name matches exactly; returns null for an
// unknown name, and also when fillQueryFields has not run and QueryFieldCount is 0.
const TQueryField *fieldByDisplayName(const QString &name)
{
    for (int i = 0; i < QueryFieldCount; ++i) {
        if (QueryFields[i].DisplayName == name)
            return &QueryFields[i];
    }
    return nullptr;
}

// A text between double quotes; a quote inside is doubled so that it stays
// part of the literal.
QString quoted(const QString &text)
{
    // For example, a"b becomes "a""b", so the quote inside cannot end the literal.
    QString inner = text;
    inner.replace(Q, QStringLiteral("\"\""));
    return Q + inner + Q;
}

// The message for a LIKE on a column that is not text, naming the 1-based row, the field's display
// name and the type word given by the caller.
QString likeError(int rowNumber, const QString &displayName, const QString &typeName)
{
    return QStringLiteral("表中第 ") + QString::number(rowNumber) + QStringLiteral(" 行字段") + Q + displayName + Q
           + QStringLiteral("为") + typeName + QStringLiteral(",不能用") + Q + QStringLiteral("LIKE") + Q
           + QStringLiteral("操作符");
}

// The connector as written, AND or OR; empty for anything else.
QString connectorWord(const QString &text)
{
    const QString word = text.trimmed().toUpper();
    return word == QStringLiteral("AND") || word == QStringLiteral("OR") ? word : QString();
}

// A code as it goes into the condition after a comparison with a whole-number
// column: a decimal number as it stands, anything else (a code package can
// hold any text) as a literal.
QString levelCode(const QString &code)
{
    // At most nine digits, so any match fits a 32-bit integer; "12" goes in as 12, and "A1" or a
    // ten-digit code goes in as the literal "A1".
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,9}$"));
    return number.match(code).hasMatch() ? code : quoted(code);
}

// A build that carries only the message, caption and icon to show; its lines stay empty, so ok()
// is false.
ConditionBuild failure(const QString &message, const QString &caption, MsgIcon icon)
{
    ConditionBuild build;
    build.error = message;
    build.caption = caption;
    build.icon = icon;
    return build;
}

// Returns -1 for any character that is not a digit of base, so '9' or 'a' ends a base-10 number
// and 'g' ends a hexadecimal one.
int digitValue(QChar c, int base)
{
    int v = -1;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        v = c.unicode() - '0';
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        v = c.unicode() - 'a' + 10;
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        v = c.unicode() - 'A' + 10;
    return v < base ? v : -1;
}

} // namespace

const QStringList &queryOperators()
{
    static const QStringList ops = {QStringLiteral("="),   QStringLiteral(">"),  QStringLiteral("<"),
                                    QStringLiteral(">="),  QStringLiteral("<="), QStringLiteral("<>"),
                                    QStringLiteral("LIKE")};
    return ops;
}

// Loads the eleven entries in order into the first slots of QueryFields (of 16) and sets
// QueryFieldCount to 11; 申报等级 is the only whole-number field and 出生日期 the only date.
void fillQueryFields()
{
    struct Entry {
        const char *field;
        int type;
        const char *display;
    };
    static const Entry entries[] = {
        {"z_xm", 1, "姓名"},
        {"z_zjhm", 1, "证件号码"},
        {"z_csrq", 3, "出生日期"},
        {"z_yijzgbm", 1, "一级主管单位"},
        {"z_erjzgbm", 1, "二级主管单位"},
        {"z_sanjzgbm", 1, "三级主管单位"},
        {"z_gzdw", 1, "工作单位"},
        {"z_sbxl", 1, "申报系列"},
        {"z_sbzg", 1, "申报资格"},
        {"z_sbdj", 0, "申报等级"},
        {"z_sbzy", 1, "申报专业"},
    };
    int i = 0;
    for (const Entry &e : entries) {
        QueryFields[i].FieldName = QString::fromUtf8(e.field);
        QueryFields[i].FieldType = e.type;
        QueryFields[i].DisplayName = QString::fromUtf8(e.display);
        ++i;
    }
    QueryFieldCount = i;
}

void deleteConditionRow(QList<QueryConditionRow> &rows, qsizetype r)
{
    // An index outside the list is ignored, which also covers -1 when the grid has no current row.
    if (r < 0 || r >= rows.size())
        return;
    if (rows.size() > 1)
        rows.removeAt(r);
    else
        rows[r] = {};
}

void purgeIncompleteRows(QList<QueryConditionRow> &rows)
{
    qsizetype r = 0;
    while (r < rows.size()) {
        // Removing a row shifts the rest down, so r advances only past a row that stays. A lone
        // incomplete row is emptied rather than removed, which always leaves at least one row.
        if (rows.at(r).isComplete()) {
            ++r;
        } else if (rows.size() > 1) {
            rows.removeAt(r); // the row moving up is examined next
        } else {
            rows[r] = {};
            break;
        }
    }
}

ConditionBuild buildConditionLines(QList<QueryConditionRow> &rows)
{
    QStringList body;
    // The connector of the last line written; it is kept only when another
    // row follows in the condition, so it never dangles at the end.
    QString pendingConnector;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A reference, not a copy, because a defaulted or normalised connector is written back
        // into the caller's row.
        QueryConditionRow &row = rows[r];
        const int rowNumber = static_cast<int>(r) + 1;
        // Each line starts with the NOT cell, so a row reads, for example, NOT (z_xm = "abc").
        QString line = row.notCell;
        const TQueryField *field = fieldByDisplayName(row.field);
        const QString op = queryOperators().contains(row.op) ? row.op : QString();
        // A row with an unknown field or an operator outside the list adds no line and no
        // connector, so the connector of the row before it waits for the next usable row.
        if (!field || op.isEmpty())
            continue;
        const bool like = op == QStringLiteral("LIKE");
        const QString head = QStringLiteral(" (") + field->FieldName + QLatin1Char(' ') + op;
        switch (field->FieldType) {
        case 0:
            if (like)
                return failure(likeError(rowNumber, field->DisplayName, QStringLiteral("整型")),
                               QStringLiteral("错误提示"), MsgIcon::Error);
            // 申报等级 holds a code, not a count: the picked code, or the code of the shown name,
            // written as a number when it is one.
            if (field->DisplayName == QStringLiteral("申报等级"))
                line += head + levelCode(codeOfShownName(row.value, row.code, codeSBJB)) + QLatin1Char(')');
            else
                line +=
                    head + QLatin1Char(' ') + QString::number(readWholeNumber(row.value.trimmed())) + QLatin1Char(')');
            break;
        case 4:
            if (like)
                return failure(likeError(rowNumber, field->DisplayName, QStringLiteral("整型")),
                               QStringLiteral("错误提示"), MsgIcon::Error);
            // Any non-zero reading is true: "1", "-3" and "$A" give True, while "yes" and "" read
            // as 0 and give False.
            line +=
                head
                + (readWholeNumber(row.value.trimmed()) != 0 ? QStringLiteral(" True)") : QStringLiteral(" False)"));
            break;
        case 2:
            if (like)
                return failure(likeError(rowNumber, field->DisplayName, QStringLiteral("实型")),
                               QStringLiteral("错误提示"), MsgIcon::Error);
            // Rounded to two decimals in a field at least five wide, so 3.14159 gives " (col =
            // 3.14)" with the padding making a single blank.
            line += head + QString::asprintf(" %5.2f", readRealNumber(row.value.trimmed())) + QLatin1Char(')');
            break;
        case 1:
            if (like) {
                // The user's text is wrapped in % on both sides before quoting, so LIKE matches it
                // anywhere in the column.
                line += head + QLatin1Char(' ') + quoted(QLatin1Char('%') + row.value + QLatin1Char('%'))
                        + QLatin1Char(')');
            } else {
                QString v;
                if (field->DisplayName == QStringLiteral("申报系列"))
                    v = codeOfShownName(row.value, row.code, codeZYJSXL);
                else if (field->DisplayName == QStringLiteral("申报资格"))
                    v = codeOfShownName(row.value, row.code, codeZYJSZG);
                else if (field->DisplayName == QStringLiteral("申报专业"))
                    v = codeOfShownName(row.value, row.code, codeCSZY);
                else
                    v = row.value;
                line += head + QLatin1Char(' ') + quoted(v) + QLatin1Char(')');
            }
            break;
        case 3: {
            if (like)
                return failure(likeError(rowNumber, field->DisplayName, QStringLiteral("日期型")),
                               QStringLiteral("错误提示"), MsgIcon::Error);
            QDate date;
            // An empty value passes the check and becomes today's date.
            if (IsInvalidDate(row.value, date))
                return failure(QStringLiteral("日期格式错误，请按照正确的日期格式如：2001-07-07或2001/07/07输入！"),
                               QStringLiteral("系统提示"), MsgIcon::Question);
            // Jet date literals sit between # signs, for example #2001-07-07#.
            line += head + QStringLiteral(" #") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("#)");
            break;
        }
        default:
            continue;
        }
        // The previous line gets its connector only now that another line follows, so the last
        // line of the condition never ends in AND or OR.
        if (!body.isEmpty())
            body.last() += pendingConnector;
        pendingConnector.clear();
        // The last row's connector is never read, whatever it holds. For any earlier row an empty
        // connector becomes AND, and "or " is written back as OR.
        if (r != rows.size() - 1) {
            if (row.connector.trimmed().isEmpty())
                row.connector = QStringLiteral("AND");
            const QString connector = connectorWord(row.connector);
            if (connector.isEmpty())
                return failure(QStringLiteral("表中第 ") + QString::number(rowNumber) + QStringLiteral(" 行逻辑") + Q
                                   + row.connector + Q + QStringLiteral("不对，只能是") + Q + QStringLiteral("AND") + Q
                                   + QStringLiteral("或") + Q + QStringLiteral("OR") + Q,
                               QStringLiteral("错误提示"), MsgIcon::Error);
            row.connector = connector;
            pendingConnector = QLatin1Char(' ') + connector + QLatin1Char(' ');
        }
        body << line;
    }

    // The condition is always enclosed in parentheses; with no usable row it is (1=1), which
    // selects every record.
    ConditionBuild build;
    build.lines << QStringLiteral("(");
    if (body.isEmpty())
        build.lines << QStringLiteral("1=1");
    build.lines << body << QStringLiteral(")");
    return build;
}

qint32 readWholeNumber(const QString &text)
{
    // Only blanks are skipped, not tabs. "$1F" reads as 31, "0x10" as 16, "12ab" as 12 and "-"
    // alone as 0.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < text.size() && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text.at(i), base);
        // The next value is computed in 64 bits so that the range check below can see an overflow
        // before it happens.
        const qint64 next = value * base + (d < 0 ? 0 : d);
        // A digit that would leave the 32-bit range ends the number too.
        if (d < 0 || next > std::numeric_limits<qint32>::max())
            break;
        value = next;
    }
    return static_cast<qint32>(negative ? -value : value);
}

double readRealNumber(const QString &text)
{
    // Matches only at the start, so "3.5kg" reads as 3.5, ".5" as 0.5, and "abc" or an empty text
    // as 0.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    const double value = m.captured(0).toDouble();
    // A value too large for a double, such as 1e999, reads as infinity and is replaced by 0.
    return std::isfinite(value) ? value : 0;
}

} // namespace kvam
