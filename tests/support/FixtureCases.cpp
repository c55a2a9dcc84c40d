/*
 * Drives the data-driven fixture tests. addFixtureRows makes the QTest rows, one for each case
 * folder. caseSettings and fixtureBytes read a case's inputs, and insertStartingRows seeds
 * grjbxx00 from the file named by case.ini. fixtureDifference compares produced bytes with the
 * committed expected file, reports the first differing line, and can save the actual bytes for
 * inspection.
 */
#include "support/FixtureCases.h"

#include "support/TableText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTest>

namespace kvam::test {

void addFixtureRows(const QString &kind)
{
    QTest::addColumn<QString>("folder");
    const QDir dir(QStringLiteral(KVAM_SOURCE_DIR "/tests/data/") + kind);
    const QStringList cases = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // A kind with no case folders fails the test instead of passing with zero rows.
    if (cases.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("no cases in ") + dir.path()), __FILE__, __LINE__);
    // QDir::Name sorting keeps the row order stable from run to run.
    for (const QString &name : cases)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

std::unique_ptr<QSettings> caseSettings(const QString &folder)
{
    return std::make_unique<QSettings>(folder + QStringLiteral("/case.ini"), QSettings::IniFormat);
}

QByteArray fixtureBytes(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // An empty file is a file: tell it from a missing one.
    return bytes.isNull() ? QByteArray("") : bytes;
}

namespace {

// A line of a UTF-8 or GBK file as a person reads it, line ends shown.
QString shown(const QByteArray &line)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(line);
    // Bytes that are not valid UTF-8 are decoded again as GBK.
    if (utf8.hasError())
        text = QStringDecoder("GBK")(line);
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}

void keepActual(const QString &folder, const QString &name, const QByteArray &actual)
{
    const QString root = qEnvironmentVariable("KVAM_FIXTURE_ACTUAL");
    if (root.isEmpty())
        return;
    const QFileInfo caseFolder(folder);
    // The kind is the case folder's parent: for a case folder .../tests/data/export/basic, the
    // file goes to <root>/export/basic/<name>.
    const QString kind = caseFolder.dir().dirName();
    const QString target = QDir(root).filePath(kind + QLatin1Char('/') + caseFolder.fileName());
    QDir().mkpath(target);
    QFile file(QDir(target).filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(actual);
}

} // namespace

QString fixtureDifference(const QString &folder, const QString &name, const QByteArray &actual)
{
    const QByteArray expected = fixtureBytes(folder, name);
    if (expected == actual)
        return {};
    keepActual(folder, name, actual);
    if (expected.isNull())
        return name + QStringLiteral(" is missing");
    // Lines split on '\n' only, so a '\r' stays in the line and shown makes it visible.
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (qsizetype i = 0; i < qMax(want.size(), got.size()); ++i) {
        const QByteArray w = want.value(i, "<end>");
        const QByteArray g = got.value(i, "<end>");
        // In a .tsv the first line is the header, so later rows are compared field by field and
        // each differing column is named by its header field.
        if (w != g && name.endsWith(QStringLiteral(".tsv")) && i > 0) {
            // A table row: name the columns that differ.
            const QList<QByteArray> header = want.first().split('\t');
            const QList<QByteArray> wantFields = w.split('\t'), gotFields = g.split('\t');
            QString columns;
            for (qsizetype f = 0; f < qMax(wantFields.size(), gotFields.size()); ++f) {
                if (wantFields.value(f) != gotFields.value(f)) {
                    columns += QStringLiteral("\n %1: expected %2, actual %3")
                                   .arg(shown(header.value(f, "?")), shown(wantFields.value(f, "<none>")),
                                        shown(gotFields.value(f, "<none>")));
                }
            }
            // The row is identified by the first field of its expected line.
            return QStringLiteral("%1 line %2 (row of %3):%4")
                .arg(name)
                .arg(i + 1)
                .arg(shown(wantFields.value(0)), columns);
        }
        if (w != g) {
            return QStringLiteral("%1 line %2:\n expected: %3\n actual:   %4")
                .arg(name)
                .arg(i + 1)
                .arg(shown(w), shown(g));
        }
    }
    return name + QStringLiteral(" differs");
}

bool insertStartingRows(const QString &folder, QSqlDatabase db, QString *error)
{
    const QString start = caseSettings(folder)->value(QStringLiteral("start")).toString();
    // Short-circuits on "empty database", so no start file is read and the call succeeds;
    // otherwise start names a file of the case holding the table text.
    return start == QLatin1String("empty database")
           || insertTableText(db, QStringLiteral("grjbxx00"), fixtureBytes(folder, start), error);
}

} // namespace kvam::test
