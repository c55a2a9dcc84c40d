/*
 * Checks removeOldGeneratedDocuments, which deletes generated .xlsx and .docx files older than a
 * day limit from a folder and returns how many it deleted. The data-driven test ages single files
 * against a fixed now with a 30-day limit and sometimes places an office lock file beside them.
 * The second test works in the real temp folder that makeVisible writes into, using the default
 * arguments.
 */
#include "reports/office/GeneratedDocuments.h"
#include "reports/office/XlsxWorkbook.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kvam;

namespace {

// A fixed reference time, so ages in days are exact.
const QDateTime now(QDate(2024, 6, 30), QTime(12, 0));

bool writeFile(const QString &path, const QDateTime &modified)
{
    QFile file(path);
    // The byte is flushed before the time is set, so no pending write can move the modification
    // time afterwards.
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1 && file.flush()
           && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

class TestGeneratedDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oldDocumentsGoUnlessOpen_data();
    void oldDocumentsGoUnlessOpen();
    void whatTheProgramShowsIsRemovedOnceOld();
};

void TestGeneratedDocuments::oldDocumentsGoUnlessOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<QString>("lockFile"); // beside it; empty: none
    QTest::addColumn<bool>("removed");
    const QString workbook = QStringLiteral("kvam-20240101-093000-1.xlsx");
    const QString document = QStringLiteral("kvam-20240101-093000-12.docx");
    // With a 30-day limit, a file 31 days old is removed and one 29 days old is kept.
    QTest::newRow("old workbook") << workbook << 31 << QString() << true;
    QTest::newRow("old document") << document << 400 << QString() << true;
    QTest::newRow("thirty days old") << workbook << 29 << QString() << false;
    // Each lock-file form keeps the document: .~lock. plus the name plus #, ~$ in place of the
    // first two characters, or ~$ before the whole name.
    QTest::newRow("open in LibreOffice") << workbook << 31 << ".~lock." + workbook + "#" << false;
    QTest::newRow("open in a Windows office program") << document << 31 << "~$" + document.mid(2) << false;
    QTest::newRow("open in WPS") << document << 31 << "~$" + document << false;
    // Names not of the generated form, or with another suffix, are not removed whatever their age.
    QTest::newRow("a package's working copy") << QStringLiteral("kvam.mdb") << 31 << QString() << false;
    QTest::newRow("a file of the user's") << QStringLiteral("kvam-notes.xlsx") << 31 << QString() << false;
    QTest::newRow("another suffix") << QStringLiteral("kvam-20240101-093000-1.xls") << 31 << QString() << false;
}

void TestGeneratedDocuments::oldDocumentsGoUnlessOpen()
{
    QFETCH(QString, name);
    QFETCH(int, ageDays);
    QFETCH(QString, lockFile);
    QFETCH(bool, removed);
    QTemporaryDir temp;
    QVERIFY(writeFile(temp.filePath(name), now.addDays(-ageDays)));
    if (!lockFile.isEmpty())
        QVERIFY(writeFile(temp.filePath(lockFile), now.addDays(-ageDays)));
    // The count removed is 1 or 0 here, and the lock file itself always stays.
    QCOMPARE(removeOldGeneratedDocuments(temp.path(), 30, now), removed ? 1 : 0);
    QCOMPARE(QFile::exists(temp.filePath(name)), !removed);
    if (!lockFile.isEmpty())
        QVERIFY(QFile::exists(temp.filePath(lockFile)));
}

void TestGeneratedDocuments::whatTheProgramShowsIsRemovedOnceOld()
{
    test::TestAppDir app;
    QVERIFY(app.isValid());
    test::TestDocumentOpener opener;
    XlsxWorkbook book(QStringLiteral("上报基本信息"));
    QVERIFY(book.setValue(1, 1, 1));
    QVERIFY(book.makeVisible());
    const QString shown = opener.opened().value(0);
    // makeVisible writes straight into the application's temp folder.
    QCOMPARE(QFileInfo(shown).absolutePath(), QFileInfo(app.file("temp")).absoluteFilePath());

    // A folder with a generated name is left alone.
    QVERIFY(QDir(app.file("temp")).mkdir(QStringLiteral("kvam-20240101-093000-1.xlsx")));
    // Nothing is old yet, and the directory with a generated name is not counted.
    QCOMPARE(removeOldGeneratedDocuments(app.file("temp")), 0);
    QFile file(shown);
    // Opened for append without writing, only so that setFileTime has an open file to work on.
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-31), QFileDevice::FileModificationTime));
    file.close();
    // 31 days back is past the default limit, so the shown workbook is deleted.
    QCOMPARE(removeOldGeneratedDocuments(app.file("temp")), 1);
    QVERIFY(!QFile::exists(shown));
}

QTEST_GUILESS_MAIN(TestGeneratedDocuments)
#include "tst_generateddocuments.moc"
