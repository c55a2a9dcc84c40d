/*
 * Holds the program's shared globals and the plain helpers around them. These cover the program
 * directory and the connection string derived from it, error and import logs written as GBK text,
 * dates typed in several forms, and column widths counted in GBK bytes. AppDir, ConnectionString
 * and QueryConFile stay empty until InitGlobals runs, and the log and directory helpers build
 * their paths from AppDir.
 */
#include "app/untGlobal.h"

#include "app/ProgramDate.h"
#include "platform/GbkText.h"
#include "platform/Ui.h"
#include "platform/VisibleText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kvam {

QString AppDir;
QString ConnectionString;
QString QueryConFile;
bool ExportAll = false;
QDate DefaultDate;
// Atomic because the main thread writes it (the runner and the wait window's Esc) while a worker
// thread runs.
std::atomic<int> ContinueFlag{0};
bool ImportUpdateStatus = false;
bool ImportRejected = false;
QStringList ImportLogLines;
TQueryField QueryFields[16];
int QueryFieldCount = 0;
QString SelectedName;
QString SelectedCode;
QString PickedZYJSZG[10];
QString PickedCSZY[10];

QString AppDirOf(const QString &programFile)
{
    // Starts at the second-to-last character, so a trailing separator does not count. "/opt/kvam/"
    // gives "/opt", and "/opt/kvam/bin" gives "/opt/kvam". A name without any separator gives an
    // empty string.
    for (qsizetype i = programFile.size() - 2; i >= 0; --i) {
        const QChar c = programFile.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return programFile.left(i);
    }
    return {};
}

QString DataSourceOf(const QString &connectionString)
{
    const QString key = QStringLiteral("Data Source=");
    // Parts are trimmed and matched case-insensitively, and the first match wins; for example, "
    // data source=x.mdb" yields "x.mdb".
    for (const QString &part : connectionString.split(QLatin1Char(';'))) {
        if (part.trimmed().startsWith(key, Qt::CaseInsensitive))
            return part.trimmed().mid(key.size());
    }
    return {};
}

QString ConnectionStringFor(const QString &databaseFile, bool shareDenyNone)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + databaseFile
           + (shareDenyNone ? QStringLiteral(";Mode=Share Deny None") : QString())
           + QStringLiteral(";Persist Security Info=False");
}

void InitGlobals() { InitGlobals(QCoreApplication::applicationFilePath()); }

void InitGlobals(const QString &programFile)
{
    // This platform has no per-user short date setting: every date is
    // formatted and parsed with "yyyy-MM-dd" directly (ProgramDate).
    AppDir = AppDirOf(programFile);
    ConnectionString = ConnectionStringFor(AppDir + QStringLiteral("/data/kvam.mdb"));
    QueryConFile = AppDir + QStringLiteral("/querycon.sql");
    ExportAll = true;
    DefaultDate = parseProgramDate(QStringLiteral("2000-01-01"));
}

bool CreateWorkingDirectories()
{
    QDir dir(AppDir);
    // mkpath also succeeds on a directory that already exists; log is not attempted when temp
    // fails.
    return dir.mkpath(QStringLiteral("temp")) && dir.mkpath(QStringLiteral("log"));
}

bool AppendErrorLog(const QString &message, const QString &errorText)
{
    // One entry per CR LF. Within an entry a lone CR separates the parts (and
    // the lines of a message of several lines); anything else that would end
    // or disguise a line is written escaped.
    QString lines = message;
    // CR LF and lone LF both become CR, so no entry-ending CR LF survives inside the message. For
    // example, "a\r\nb\nc" splits into a, b and c.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    lines.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QStringList parts = lines.split(QLatin1Char('\r'));
    for (QString &part : parts)
        part = visibleText(part);
    // The entry is the message parts, a CR, the label with the error text, then the CR LF that
    // ends it.
    const QString entry = parts.join(QLatin1Char('\r')) + QLatin1Char('\r') + QStringLiteral("错误发生在：")
                          + visibleText(errorText) + QStringLiteral("\r\n");
    return appendGbkText(AppDir + QStringLiteral("/error.log"), entry);
}

void LogError(const QString &message, const QString &errorText)
{
    AppendErrorLog(message, errorText);
    // The entry is logged first, then shown; a failed log write does not stop the message.
    showMessage(message, QStringLiteral("错误"), MsgIcon::Error);
}

void LogError(const Failure &failure) { LogError(failure.message, failure.errorText); }

void LogError(const QList<Failure> &failures)
{
    for (const Failure &failure : failures)
        LogError(failure);
}

QString WriteImportLog(const QString &packageName, const QStringList &lines, QString *error)
{
    // Only the file name: a package name never places the log elsewhere,
    // nor puts a control character into a file name.
    QString name = safeFileName(QFileInfo(packageName).fileName());
    // No backslash left in the name can act as a separator in the log's path.
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString stem = AppDir + QStringLiteral("/log/") + formatProgramDate(QDate::currentDate())
                         + QStringLiteral("文件[") + name + QStringLiteral("]的导入日志");
    QString path = stem + QStringLiteral(".log");
    // An existing log for the same day and package gets a numbered sibling: name.log, then
    // name(2).log, name(3).log.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("(%1).log").arg(n);
    // A log line is one line: nothing a line holds may end it or hide it.
    QStringList visible;
    visible.reserve(lines.size());
    for (const QString &line : lines)
        visible << visibleText(line);
    // An empty path tells the caller that the write failed.
    if (!writeGbkLines(path, visible, error))
        return {};
    return path;
}

namespace {

// A whole number as the date parts read it: digits only after an optional
// sign, else 0; kept as an unsigned 16-bit value.
quint16 datePart(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Values outside 16 bits wrap: "65537" gives 1, and "-1" gives 65535.
    return ok ? static_cast<quint16>(value) : 0;
}

} // namespace

bool IsInvalidDate(const QString &text, QDate &date)
{
    // An empty text is no error: it means today.
    if (text.isEmpty()) {
        date = QDate::currentDate();
        return false;
    }
    quint16 year = 0, month = 0, day = 0;
    const bool dash = text.contains(QLatin1Char('-'));
    const bool slash = text.contains(QLatin1Char('/'));
    // Only a text with exactly one kind of separator is split; with both or neither, it must be 6
    // or 8 plain digits.
    if (dash != slash) {
        const QChar sep = dash ? QLatin1Char('-') : QLatin1Char('/');
        const qsizetype first = text.indexOf(sep);
        const qsizetype second = text.indexOf(sep, first + 1);
        year = datePart(text.left(first));
        // With a single separator, as in "2020-5", day stays 0.
        if (second < 0) {
            month = datePart(text.mid(first + 1));
        } else {
            month = datePart(text.mid(first + 1, second - first - 1));
            day = datePart(text.mid(second + 1));
        }
    } else {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        // plain requires the text to be exactly the number's own digits, so a leading zero, sign
        // or space fails. "990105" passes as year 99, month 1, day 5, while "010203" does not.
        const bool plain = ok && QString::number(number) == text;
        if (plain && text.size() == 6) {
            year = datePart(text.mid(0, 2));
            month = datePart(text.mid(2, 2));
            day = datePart(text.mid(4, 2));
        } else if (plain && text.size() == 8) {
            year = datePart(text.mid(0, 4));
            month = datePart(text.mid(4, 2));
            day = datePart(text.mid(6, 2));
        }
    }
    // Four arrangements of the three numbers are tried in order, and the first that
    // parseProgramDate accepts wins. When none does, the text is invalid and date keeps its old
    // value.
    const QString candidates[] = {
        QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day),
        QStringLiteral("%1/%2/%3").arg(year).arg(month).arg(day),
        QStringLiteral("%1/%2/%3").arg(month).arg(day).arg(year),
        QStringLiteral("%1-%2-%3").arg(month).arg(day).arg(year),
    };
    for (const QString &candidate : candidates) {
        const QDate parsed = parseProgramDate(candidate);
        if (parsed.isValid()) {
            date = parsed;
            return false;
        }
    }
    return true;
}

// 1=0 is a condition that no row meets.
bool ResetQueryCondition() { return writeGbkLines(QueryConFile, {QStringLiteral("1=0")}); }

QList<int> AutoFitWidths(const QStringList &titles, const QStringList &firstRow)
{
    QList<int> widths;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // Widths count GBK bytes: 2 per Chinese character, 1 per ASCII one. A title of two Chinese
        // characters (4) over the first-row text "12345" (5) gives 50 pixels.
        int w = gbkLength(titles.at(i));
        // A title with no first-row entry is sized by the title alone.
        if (i < firstRow.size())
            w = std::max(w, gbkLength(firstRow.at(i).trimmed()));
        widths << w * 10;
    }
    return widths;
}

} // namespace kvam
