/*
 * Turns a SQLite selection condition into PostgreSQL text in passes over one token list. tokenize
 * lexes and normalises quoting, numbers and operators. translateFunctions renames or refuses
 * functions and words and checks that parentheses balance. coerceComparisons rewrites
 * column-versus-literal comparisons to SQLite's typing rules. translateLike rewrites each LIKE's
 * operands. joined spaces the tokens apart. Any pass may throw a Refusal, which translate turns
 * into an empty result with a reason.
 */
#include "server/ServerCondition.h"

#include "data/Schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <vector>

namespace kvam {

namespace {

// One lexical unit whose text is already in the server's form. Later passes may store a whole
// expression (fold's result, a lower/upper suffix) as one Word token so that it moves as a unit.
struct Token {
    enum Kind { Word, Identifier, String, Number, Operator, Open, Close, Comma, Dot };
    Kind kind;
    QString text; // as written in PostgreSQL's dialect
};

using Tokens = std::vector<Token>;

// Thrown from any pass with the clerk-facing reason; only translate catches it.
struct Refusal {
    QString reason;
};

// The file's own reason for a condition its database cannot run.
const QString CannotRun = QStringLiteral("数据库不能执行此条件");
// Quoted alphabets passed to translate() as its from/to lists, so that only ASCII letters change
// case.
const QString Upper = QStringLiteral("'ABCDEFGHIJKLMNOPQRSTUVWXYZ'");
const QString Lower = QStringLiteral("'abcdefghijklmnopqrstuvwxyz'");

// Any code unit at or above 0x80 counts as a word character, so non-ASCII names lex as words; '$'
// may appear only after the first character.
bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
bool isWordPart(QChar c) { return isWordStart(c) || c.isDigit() || c == u'$'; }

// Only A–Z are lowered, so other letters keep their case.
QString lowerAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

// Quotes text for SQL by doubling inner quotes: it's becomes 'it''s'.
QString stringLiteral(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// The operators both dialects read alike (== becomes =).
const QStringList &operators()
{
    // Two-character operators come before their one-character prefixes, so the first match is the
    // longest one: "<=" is found before "<" and "||" before "|".
    static const QStringList list = {
        QStringLiteral("=="), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="), QStringLiteral(">="),
        QStringLiteral("||"), QStringLiteral("<<"), QStringLiteral(">>"), QStringLiteral("="),  QStringLiteral("<"),
        QStringLiteral(">"),  QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"),  QStringLiteral("/"),
        QStringLiteral("%"),  QStringLiteral("&"),  QStringLiteral("|")};
    return list;
}

Tokens tokenize(const QString &sql)
{
    Tokens tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                throw Refusal{QStringLiteral("注释“/*”没有结束")};
            i = end + 2;
        } else if (c == u'\'') {
            QString text;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    throw Refusal{QStringLiteral("引号或方括号没有结束")};
                if (sql.at(j) == u'\'') {
                    if (j + 1 < n && sql.at(j + 1) == u'\'') {
                        text += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql.at(j);
            }
            tokens.push_back({Token::String, stringLiteral(text)});
            i = j + 1;
        } else if (c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : u'`';
            const qsizetype end = sql.indexOf(close, i + 1);
            if (end < 0)
                throw Refusal{QStringLiteral("引号或方括号没有结束")};
            const QString name = sql.mid(i + 1, end - i - 1);
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (!plain.match(name).hasMatch())
                throw Refusal{QStringLiteral("服务器数据库中没有名为“%1”的字段").arg(name)};
            tokens.push_back({Token::Identifier, lowerAscii(name)});
            i = end + 1;
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            static const QRegularExpression hex(QStringLiteral("^0[xX]([0-9A-Fa-f]+)"));
            static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
            const QString rest = sql.mid(i);
            if (const auto m = hex.match(rest); m.hasMatch()) {
                bool ok = false;
                const qulonglong value = m.captured(1).toULongLong(&ok, 16);
                if (!ok)
                    throw Refusal{QStringLiteral("数字%1过大").arg(m.captured(0))};
                // SQLite reads the 64 bits as a signed number.
                tokens.push_back({Token::Number, QString::number(qint64(value))});
                i += m.capturedLength(0);
            } else {
                const auto d = number.match(rest);
                tokens.push_back({Token::Number, d.captured(0)});
                i += d.capturedLength(0);
            }
        } else if (isWordStart(c)) {
            qsizetype j = i;
            while (j < n && isWordPart(sql.at(j)))
                ++j;
            tokens.push_back({Token::Word, lowerAscii(sql.mid(i, j - i))});
            i = j;
        } else if (c == u'(') {
            tokens.push_back({Token::Open, QStringLiteral("(")});
            ++i;
        } else if (c == u')') {
            tokens.push_back({Token::Close, QStringLiteral(")")});
            ++i;
        } else if (c == u',') {
            tokens.push_back({Token::Comma, QStringLiteral(",")});
            ++i;
        } else if (c == u'.') {
            tokens.push_back({Token::Dot, QStringLiteral(".")});
            ++i;
        } else {
            QString op;
            for (const QString &candidate : operators()) {
                if (QStringView(sql).mid(i, candidate.size()) == candidate) {
                    op = candidate;
                    break;
                }
            }
            // Neither SQLite's nor ours: the file refuses it too.
            if (op.isEmpty())
                throw Refusal{CannotRun};
            tokens.push_back({Token::Operator, op == QLatin1String("==") ? QStringLiteral("=") : op});
            i += op.size();
        }
    }
    return tokens;
}

// Words that, when followed by "(", are not taken as function calls (for example IN ( or EXISTS
// (), and that may not stand as a LIKE operand.
const QSet<QString> &keywords()
{
    static const QSet<QString> words = {
        QStringLiteral("and"),     QStringLiteral("or"),     QStringLiteral("not"),       QStringLiteral("in"),
        QStringLiteral("exists"),  QStringLiteral("like"),   QStringLiteral("is"),        QStringLiteral("null"),
        QStringLiteral("between"), QStringLiteral("case"),   QStringLiteral("when"),      QStringLiteral("then"),
        QStringLiteral("else"),    QStringLiteral("end"),    QStringLiteral("select"),    QStringLiteral("from"),
        QStringLiteral("where"),   QStringLiteral("as"),     QStringLiteral("distinct"),  QStringLiteral("all"),
        QStringLiteral("union"),   QStringLiteral("except"), QStringLiteral("intersect"), QStringLiteral("order"),
        QStringLiteral("by"),      QStringLiteral("group"),  QStringLiteral("having"),    QStringLiteral("limit"),
        QStringLiteral("offset"),  QStringLiteral("asc"),    QStringLiteral("desc"),
    };
    return words;
}

// SQLite's operators and forms that PostgreSQL reads otherwise or not at all.
const QSet<QString> &refusedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("glob"),    QStringLiteral("regexp"),  QStringLiteral("match"),
        QStringLiteral("escape"),  QStringLiteral("collate"), QStringLiteral("cast"),
        QStringLiteral("similar"), QStringLiteral("isnull"),  QStringLiteral("notnull")};
    return words;
}

// Functions that mean the same on both, with their PostgreSQL names; lower
// and upper change ASCII letters only in SQLite.
const QHash<QString, QString> &functions()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("abs"), QStringLiteral("abs")},
        {QStringLiteral("coalesce"), QStringLiteral("coalesce")},
        {QStringLiteral("ifnull"), QStringLiteral("coalesce")},
        {QStringLiteral("nullif"), QStringLiteral("nullif")},
        {QStringLiteral("length"), QStringLiteral("length")},
        {QStringLiteral("trim"), QStringLiteral("btrim")},
        {QStringLiteral("ltrim"), QStringLiteral("ltrim")},
        {QStringLiteral("rtrim"), QStringLiteral("rtrim")},
        {QStringLiteral("replace"), QStringLiteral("replace")},
        {QStringLiteral("instr"), QStringLiteral("strpos")},
        {QStringLiteral("count"), QStringLiteral("count")},
        {QStringLiteral("lower"), QStringLiteral("translate")},
        {QStringLiteral("upper"), QStringLiteral("translate")},
    };
    return names;
}

// SQLite's functions that the server has not, or reads otherwise (substr
// counts a start below 1 otherwise): a condition of the file that names one
// is refused for that reason.
const QSet<QString> &sqliteFunctions()
{
    static const QSet<QString> names = {
        QStringLiteral("date"),         QStringLiteral("time"),       QStringLiteral("datetime"),
        QStringLiteral("julianday"),    QStringLiteral("unixepoch"),  QStringLiteral("strftime"),
        QStringLiteral("printf"),       QStringLiteral("format"),     QStringLiteral("hex"),
        QStringLiteral("unhex"),        QStringLiteral("quote"),      QStringLiteral("typeof"),
        QStringLiteral("unicode"),      QStringLiteral("char"),       QStringLiteral("round"),
        QStringLiteral("random"),       QStringLiteral("randomblob"), QStringLiteral("zeroblob"),
        QStringLiteral("iif"),          QStringLiteral("min"),        QStringLiteral("max"),
        QStringLiteral("sum"),          QStringLiteral("avg"),        QStringLiteral("total"),
        QStringLiteral("group_concat"), QStringLiteral("likely"),     QStringLiteral("unlikely"),
        QStringLiteral("likelihood"),   QStringLiteral("glob"),       QStringLiteral("like"),
        QStringLiteral("sign"),         QStringLiteral("substring"),  QStringLiteral("octet_length"),
        QStringLiteral("substr"),
    };
    return names;
}

// None means the token is not a column of grjbxx00.
enum class ColumnType { None, Integer, Text };

// Built once from the schema's applicant table, with photo columns left out. Integer columns map
// to Integer and every other kind to Text. The keys are lowered to match the lowered token text.
ColumnType columnType(const Token &token)
{
    static const QHash<QString, ColumnType> types = [] {
        QHash<QString, ColumnType> map;
        for (const schema::Column &c : schema::applicantTable()) {
            if (c.kind != schema::Kind::Photo)
                map.insert(c.name.toLower(), c.kind == schema::Kind::Integer ? ColumnType::Integer : ColumnType::Text);
        }
        return map;
    }();
    if (token.kind != Token::Word && token.kind != Token::Identifier)
        return ColumnType::None;
    return types.value(token.text, ColumnType::None);
}

bool isWord(const Tokens &t, qsizetype i, const char *word)
{
    return i >= 0 && i < qsizetype(t.size()) && t[size_t(i)].kind == Token::Word
           && t[size_t(i)].text == QLatin1String(word);
}

// A comparison or LIKE whose operands are single tokens stands alone when
// nothing that binds tighter touches it.
bool opensOperand(const Tokens &t, qsizetype i)
{
    if (i < 0)
        return true;
    const Token &token = t[size_t(i)];
    return token.kind == Token::Open || isWord(t, i, "and") || isWord(t, i, "or") || isWord(t, i, "not")
           || isWord(t, i, "where");
}

// An index past the end means the operand ends the condition. NOT is absent here, since it never
// follows an operand.
bool closesOperand(const Tokens &t, qsizetype i)
{
    if (i >= qsizetype(t.size()))
        return true;
    return t[size_t(i)].kind == Token::Close || isWord(t, i, "and") || isWord(t, i, "or");
}

bool isComparison(const Token &token)
{
    static const QStringList ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                    QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                    QStringLiteral(">=")};
    return token.kind == Token::Operator && ops.contains(token.text);
}

// The inner text of a string token.
QString stringValue(const Token &token)
{
    // Strips the outer quotes and undoes the doubling, so 'a''b' gives a'b.
    return token.text.mid(1, token.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// The number a text reads as when a whole-number column compares with it.
std::optional<QString> numericText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.startsWith(u'+') ? trimmed.mid(1) : trimmed;
}

// A number literal as SQLite turns it into text for a text column.
QString numberAsText(const QString &sign, const QString &literal)
{
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    bool ok = false;
    if (whole.match(literal).hasMatch()) {
        const qint64 value = literal.toLongLong(&ok);
        if (ok)
            return QString::number(sign == QLatin1String("-") ? -value : value);
    }
    double value = literal.toDouble();
    if (sign == QLatin1String("-"))
        value = -value;
    if (value == qint64(value) && qAbs(value) < 1e15)
        return QString::number(qint64(value)) + QStringLiteral(".0");
    QString text = QString::number(value, 'g', 15);
    if (const qsizetype e = text.indexOf(u'e'); e >= 0 && !text.left(e).contains(u'.'))
        text.insert(e, QStringLiteral(".0"));
    return text;
}

// Flips an ordering operator so that "literal op column" reads from the column: 5 < age becomes
// age > 5. Equality and inequality stay as they are.
QString mirrored(const QString &op)
{
    if (op == QLatin1String("<"))
        return QStringLiteral(">");
    if (op == QLatin1String(">"))
        return QStringLiteral("<");
    if (op == QLatin1String("<="))
        return QStringLiteral(">=");
    if (op == QLatin1String(">="))
        return QStringLiteral("<=");
    return op;
}

// column op literal, literal op column, with op as seen from the column:
// replaced by what it means on the server. Returns the tokens that stand for
// it.
Tokens comparison(const Token &column, ColumnType type, const QString &op, const QString &sign, const Token &literal)
{
    if (type == ColumnType::Integer && literal.kind == Token::String) {
        if (const std::optional<QString> number = numericText(stringValue(literal)))
            return {column, {Token::Operator, op}, {Token::Number, *number}};
        // Every number is less than every text; NULL stays NULL.
        const bool holds = op == QLatin1String("<>") || op == QLatin1String("!=") || op.startsWith(u'<');
        return {{Token::Open, QStringLiteral("(")},
                column,
                {Token::Operator, holds ? QStringLiteral("=") : QStringLiteral("<>")},
                column,
                {Token::Close, QStringLiteral(")")}};
    }
    Token value = literal;
    if (type == ColumnType::Text && literal.kind == Token::Number)
        value = {Token::String, stringLiteral(numberAsText(sign, literal.text))};
    else if (!sign.isEmpty())
        return {column, {Token::Operator, op}, {Token::Operator, sign}, literal};
    // Only the ordering operators get the byte collation; = and <> compare the same way under
    // either collation.
    if (type == ColumnType::Text && (op.startsWith(u'<') || op.startsWith(u'>')) && op != QLatin1String("<>"))
        value.text = QStringLiteral("(%1 COLLATE \"C\")").arg(value.text);
    return {column, {Token::Operator, op}, value};
}

// Rewrites comparisons of a column of grjbxx00 with a literal.
Tokens coerceComparisons(const Tokens &t)
{
    Tokens out;
    const qsizetype n = qsizetype(t.size());
    // Sets sign only for a signed number; a string is taken as it stands.
    auto literalAt = [&](qsizetype i, QString *sign) -> qsizetype {
        // [sign] number, or a string; the index after it, or -1.
        if (i < n && t[size_t(i)].kind == Token::String)
            return i + 1;
        if (i + 1 < n && t[size_t(i)].kind == Token::Operator
            && (t[size_t(i)].text == QLatin1String("-") || t[size_t(i)].text == QLatin1String("+"))
            && t[size_t(i + 1)].kind == Token::Number) {
            *sign = t[size_t(i)].text;
            return i + 2;
        }
        if (i < n && t[size_t(i)].kind == Token::Number)
            return i + 1;
        return -1;
    };
    qsizetype i = 0;
    while (i < n) {
        const ColumnType type = columnType(t[size_t(i)]);
        const bool bare =
            type != ColumnType::None && opensOperand(t, i - 1)
            && !(i + 1 < n && (t[size_t(i + 1)].kind == Token::Dot || t[size_t(i + 1)].kind == Token::Open));
        // column op literal
        if (bare && i + 1 < n && isComparison(t[size_t(i + 1)])) {
            QString sign;
            const qsizetype end = literalAt(i + 2, &sign);
            if (end > 0 && closesOperand(t, end)) {
                const Token &literal = t[size_t(end - 1)];
                for (const Token &token : comparison(t[size_t(i)], type, t[size_t(i + 1)].text, sign, literal))
                    out.push_back(token);
                i = end;
                continue;
            }
        }
        // text column [not] between literal and literal
        const qsizetype between = isWord(t, i + 1, "not") ? i + 2 : i + 1;
        if (bare && type == ColumnType::Text && isWord(t, between, "between")) {
            QString lowSign, highSign;
            const qsizetype low = literalAt(between + 1, &lowSign);
            const qsizetype high = low > 0 && isWord(t, low, "and") ? literalAt(low + 1, &highSign) : -1;
            if (high > 0 && closesOperand(t, high)) {
                out.insert(out.end(), t.begin() + i, t.begin() + between + 1);
                out.push_back(comparison(t[size_t(i)], type, QStringLiteral(">="), lowSign, t[size_t(low - 1)]).back());
                out.push_back(t[size_t(low)]);
                out.push_back(
                    comparison(t[size_t(i)], type, QStringLiteral("<="), highSign, t[size_t(high - 1)]).back());
                i = high;
                continue;
            }
        }
        // column [not] in (literal, ...)
        const qsizetype in = isWord(t, i + 1, "not") ? i + 2 : i + 1;
        if (bare && isWord(t, in, "in") && in + 1 < n && t[size_t(in + 1)].kind == Token::Open) {
            std::vector<Tokens> items;
            qsizetype j = in + 2;
            bool plain = true;
            for (;;) {
                QString sign;
                const qsizetype end = literalAt(j, &sign);
                if (end < 0 || end >= n
                    || (t[size_t(end)].kind != Token::Comma && t[size_t(end)].kind != Token::Close)) {
                    plain = false;
                    break;
                }
                const Token &literal = t[size_t(end - 1)];
                // Strings in an integer column's list that read as no number are dropped, since
                // they can never be equal.
                if (type == ColumnType::Integer && literal.kind == Token::String) {
                    // A text that reads as no number equals no number.
                    if (const std::optional<QString> number = numericText(stringValue(literal)))
                        items.push_back({{Token::Number, *number}});
                } else if (type == ColumnType::Text && literal.kind == Token::Number) {
                    items.push_back({{Token::String, stringLiteral(numberAsText(sign, literal.text))}});
                } else if (!sign.isEmpty()) {
                    items.push_back({{Token::Operator, sign}, literal});
                } else {
                    items.push_back({literal});
                }
                j = end + 1;
                if (t[size_t(end)].kind == Token::Close)
                    break;
            }
            if (plain && closesOperand(t, j)) {
                const bool negated = in == i + 2;
                // Every item was dropped. IN becomes (col <> col), which is false or NULL, and NOT
                // IN becomes (col = col).
                if (items.empty()) {
                    out.push_back({Token::Open, QStringLiteral("(")});
                    out.push_back(t[size_t(i)]);
                    out.push_back({Token::Operator, negated ? QStringLiteral("=") : QStringLiteral("<>")});
                    out.push_back(t[size_t(i)]);
                    out.push_back({Token::Close, QStringLiteral(")")});
                } else {
                    // Copies the column, NOT if present, IN and "(" as written, then the rewritten
                    // items.
                    out.insert(out.end(), t.begin() + i, t.begin() + in + 2);
                    for (size_t k = 0; k < items.size(); ++k) {
                        if (k > 0)
                            out.push_back({Token::Comma, QStringLiteral(",")});
                        out.insert(out.end(), items[k].begin(), items[k].end());
                    }
                    out.push_back({Token::Close, QStringLiteral(")")});
                }
                i = j;
                continue;
            }
        }
        // literal op column
        if (i + 2 < n && (t[size_t(i)].kind == Token::String || t[size_t(i)].kind == Token::Number)
            && opensOperand(t, i - 1) && isComparison(t[size_t(i + 1)])) {
            const ColumnType other = columnType(t[size_t(i + 2)]);
            if (other != ColumnType::None && closesOperand(t, i + 3)) {
                for (const Token &token :
                     comparison(t[size_t(i + 2)], other, mirrored(t[size_t(i + 1)].text), QString(), t[size_t(i)]))
                    out.push_back(token);
                i += 3;
                continue;
            }
        }
        // Anything that matches no pattern is copied as it is.
        out.push_back(t[size_t(i)]);
        ++i;
    }
    return out;
}

// Casts the operand to text and lowers only A–Z, so LIKE ignores case for ASCII letters alone. The
// whole expression becomes one Word token.
Token fold(const Token &operand)
{
    return {Token::Word, QStringLiteral("translate(CAST(%1 AS text), %2, %3)").arg(operand.text, Upper, Lower)};
}

// SQLite's LIKE: ASCII letters match either case, no escape character.
Tokens translateLike(const Tokens &t)
{
    Tokens out = t;
    for (qsizetype i = 0; i < qsizetype(out.size()); ++i) {
        if (!isWord(out, i, "like"))
            continue;
        const qsizetype left = isWord(out, i - 1, "not") ? i - 2 : i - 1;
        auto single = [&](qsizetype k) {
            if (k < 0 || k >= qsizetype(out.size()))
                return false;
            const Token::Kind kind = out[size_t(k)].kind;
            return kind == Token::Word || kind == Token::Identifier || kind == Token::String || kind == Token::Number;
        };
        if (!single(left) || !opensOperand(out, left - 1) || !single(i + 1) || !closesOperand(out, i + 2)
            || keywords().contains(out[size_t(left)].text) || keywords().contains(out[size_t(i + 1)].text))
            throw Refusal{QStringLiteral("服务器数据库只能执行“字段 LIKE 值”形式的LIKE")};
        out[size_t(left)] = fold(out[size_t(left)]);
        out[size_t(i + 1)] = fold(out[size_t(i + 1)]);
        out[size_t(i + 1)].text += QStringLiteral(" ESCAPE ''");
    }
    return out;
}

// Function names, and the arguments lower and upper gain.
Tokens translateFunctions(const Tokens &t)
{
    Tokens out;
    std::vector<QString> suffixes; // one per open parenthesis
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i) {
        Token token = t[size_t(i)];
        if (token.kind == Token::Word && refusedWords().contains(token.text))
            throw Refusal{QStringLiteral("服务器数据库不能执行“%1”").arg(token.text.toUpper())};
        if (token.kind == Token::Word && (token.text == QLatin1String("true") || token.text == QLatin1String("false")))
            token = {Token::Number, token.text == QLatin1String("true") ? QStringLiteral("1") : QStringLiteral("0")};
        // A word followed by "(" is a call unless it is a keyword. A column name written this way
        // is therefore refused as an unknown function.
        const bool call = token.kind == Token::Word && i + 1 < qsizetype(t.size())
                          && t[size_t(i + 1)].kind == Token::Open && !keywords().contains(token.text);
        if (call) {
            const auto found = functions().constFind(token.text);
            // Known SQLite functions get a specific reason naming the function; any other name
            // gets the general one.
            if (found == functions().constEnd())
                throw Refusal{sqliteFunctions().contains(token.text)
                                  ? QStringLiteral("服务器数据库不能执行函数%1").arg(token.text)
                                  : CannotRun};
            QString suffix;
            if (token.text == QLatin1String("lower"))
                suffix = QStringLiteral(", %1, %2").arg(Upper, Lower);
            else if (token.text == QLatin1String("upper"))
                suffix = QStringLiteral(", %1, %2").arg(Lower, Upper);
            token.text = *found;
            out.push_back(token);
            // Copies the call's "(" and skips it, so it does not push a second entry.
            out.push_back(t[size_t(++i)]);
            suffixes.push_back(suffix);
            continue;
        }
        if (token.kind == Token::Open)
            suffixes.emplace_back();
        // A ")" with no open entry means the parentheses do not balance.
        if (token.kind == Token::Close) {
            if (suffixes.empty())
                throw Refusal{QStringLiteral("右括号多于左括号")};
            if (!suffixes.back().isEmpty())
                out.push_back({Token::Word, suffixes.back()});
            suffixes.pop_back();
        }
        out.push_back(token);
    }
    if (!suffixes.empty())
        throw Refusal{QStringLiteral("左括号多于右括号")};
    return out;
}

QString joined(const Tokens &tokens)
{
    // Tokens apart, so that none runs into the next as another token of
    // PostgreSQL's (E'…', operators).
    QStringList texts;
    for (const Token &token : tokens)
        texts << token.text;
    return texts.join(u' ');
}

} // namespace

// translateFunctions runs first, so TRUE and FALSE are already 0 and 1 when coerceComparisons
// looks for number literals. A text holding only spaces or comments gives no tokens and is
// refused.
QString ServerCondition::translate(const QString &sqlite, QString *reason)
{
    try {
        const Tokens tokens = tokenize(sqlite);
        if (tokens.empty())
            throw Refusal{QStringLiteral("没有条件")};
        return joined(translateLike(coerceComparisons(translateFunctions(tokens))));
    } catch (const Refusal &refusal) {
        *reason = refusal.reason;
        return {};
    }
}

} // namespace kvam
