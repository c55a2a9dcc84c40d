/*
 * Exercises the program's desktop behaviour under a real QApplication: the display name Qt derives
 * for captions, centring a main window, the Chinese texts of the file dialogs QtUi opens, and a
 * report whose written document no program can open. initTestCase runs setUpApplication once, so
 * every later slot sees the program's own application setup. The file-dialog test drives each
 * modal dialog through a callback that inspects it while it is open. The last test installs a
 * recording DocumentOpener around a single report run and puts the previous opener back before the
 * results are checked.
 */
#include "app/gui/ApplicationSetup.h"
#include "app/gui/FormRoutines.h"
#include "app/untGlobal.h"
#include "platform/gui/DesktopDocumentOpener.h"
#include "platform/gui/QtUi.h"
#include "reports/RecordListExport.h"
#include "reports/ReportProgress.h"
#include "reports/Roster.h"
#include "support/DesktopPlacement.h"
#include "support/ModalDriver.h"
#include "support/ReportedOutcome.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

using namespace kvam;

class TestDesktopUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void captionsAreTheFormsOwn();
    void topLevelWindowOpensCentred();
    void fileDialogsSpeakChinese();
    void documentNoProgramOpens_data();
    void documentNoProgramOpens();
};

void TestDesktopUi::initTestCase() { setUpApplication(); }

void TestDesktopUi::captionsAreTheFormsOwn()
{
    // A display name of the application's own would be appended to every
    // caption; without one, the display name is the plain name.
    const QString name = QApplication::applicationName();
    // Qt falls back to the application name for the display name only while no display name has
    // been set, so this equality shows setUpApplication set none.
    QApplication::setApplicationName(QStringLiteral("probe"));
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("probe"));
    // Restores the saved name so later slots and captions see the program's own.
    QApplication::setApplicationName(name);
}

void TestDesktopUi::topLevelWindowOpensCentred()
{
    // As the program places its main window before showing it.
    QMainWindow main;
    // The size is set before centring, as the program does, because the window is centred before
    // it is shown.
    main.resize(791, 518);
    centreOnDesktop(&main);
    main.show();
    // Within the few pixels a frame unknown before the showing makes.
    const QPoint offset = test::offsetFromDesktopCentre(&main);
    // Each axis may be off by up to 3 pixels; on failure the message gives the offset as "x,y",
    // e.g. "4,-1".
    QVERIFY2(std::abs(offset.x()) <= 3 && std::abs(offset.y()) <= 3,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

// Texts of a dialog that are made of Latin words, such as "Folder".
static QStringList latinTexts(QWidget *dialog, const QStringList &allowed)
{
    // Static, so the pattern is compiled once; it finds any run of three or more ASCII letters, so
    // "Folder" counts while "ps 文件" does not.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text() << label->toolTip();
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        texts << button->text() << button->toolTip();
    // For tree views it takes each column's header and every cell of the root's rows.
    for (QTreeView *view : dialog->findChildren<QTreeView *>()) {
        QAbstractItemModel *model = view->model();
        for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
            texts << model->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                texts << model->index(r, c, view->rootIndex()).data().toString();
        }
    }
    QStringList latin;
    // The text is taken by value, so removing the allowed parts leaves texts untouched.
    for (QString text : std::as_const(texts)) {
        // Allowed substrings such as the temporary path are cut out first, so Latin letters in
        // them are not reported.
        for (const QString &fine : allowed)
            text.remove(fine);
        if (text.contains(word))
            latin << text;
    }
    return latin;
}

void TestDesktopUi::fileDialogsSpeakChinese()
{
    // One folder with a Chinese name and one 5-byte file give the dialog exactly two rows to list.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("子目录")));
    QFile package(dir.filePath(QStringLiteral("package.ps")));
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write("12345");
    package.close();

    QtUi qtUi;
    // Runs once for the open dialog and once for the save dialog.
    for (bool save : {false, true}) {
        QVERIFY(test::driveModal(
            [&]() {
                if (save)
                    qtUi.saveFileName(QStringLiteral("导出文件(*.ps)|*.ps"), QStringLiteral("ps"));
                else
                    qtUi.openFileName(QStringLiteral("导出文件(*.ps)|*.ps"));
            },
            [&](QDialog *d) {
                // QVERIFY inside this lambda returns only from the lambda.
                auto *dialog = qobject_cast<QFileDialog *>(d);
                QVERIFY(dialog);
                // Detail view makes the tree show the size, type and date columns checked below.
                dialog->setViewMode(QFileDialog::Detail);
                dialog->setDirectory(dir.path());
                // Finding the view by object name works only for Qt's widget-based dialog, not a
                // native one.
                auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
                QVERIFY(view);
                // The listing fills after the directory is set, so this polls until both entries
                // appear.
                QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
                // Finds the row by its name in column 0 and returns that row's cell in the given
                // column; an unknown name gives an empty string, which fails the comparison.
                auto cell = [&](const QString &name, int column) {
                    for (int r = 0; r < 2; ++r) {
                        if (view->model()->index(r, 0, view->rootIndex()).data().toString() == name)
                            return view->model()->index(r, column, view->rootIndex()).data().toString();
                    }
                    return QString();
                };
                // Columns follow Qt's file model: 1 size, 2 type, 3 date modified.
                QCOMPARE(cell(QStringLiteral("子目录"), 2), QStringLiteral("文件夹"));
                QCOMPARE(cell(QStringLiteral("package.ps"), 1), QStringLiteral("5 字节"));
                QCOMPARE(cell(QStringLiteral("package.ps"), 2), QStringLiteral("ps 文件"));
                // The date must be four digits, then two-digit month, day, hour and minute.
                QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"))
                            .match(cell(QStringLiteral("package.ps"), 3))
                            .hasMatch());
                const QStringList latin = latinTexts(dialog, {dir.path(), QStringLiteral("package.ps")});
                QVERIFY2(latin.isEmpty(), qPrintable(latin.join(QLatin1Char('|'))));
            }));
    }
}

// One run exports the record list workbook, the other builds the roster document.
void TestDesktopUi::documentNoProgramOpens_data()
{
    QTest::addColumn<bool>("workbook");
    QTest::newRow("record list workbook") << true;
    QTest::newRow("roster document") << false;
}

void TestDesktopUi::documentNoProgramOpens()
{
    QFETCH(bool, workbook);
    test::TestAppDir dir(3);
    QVERIFY(dir.isValid());
    dir.writeCondition({QStringLiteral(" 1=1 ")});
    dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 1"));
    test::TestUi ui;
    // A desktop without a program for the document; folders it opens.
    QList<QUrl> launched;
    // Records every URL it is asked to open and succeeds only for directories, so opening the
    // document fails and opening its folder succeeds.
    DesktopDocumentOpener opener([&](const QUrl &url) {
        launched << url;
        return QFileInfo(url.toLocalFile()).isDir();
    });
    DocumentOpener *previous = setDocumentOpener(&opener);
    // The run asks one question; this queues the answer Yes for it.
    ui.queueAnswer(MsgAnswer::Yes);
    const ReportEnd end =
        workbook ? test::reported(exportRecordList(QueryConFile)) : test::reported(buildRoster(QueryConFile));
    setDocumentOpener(previous);

    QCOMPARE(end, ReportEnd::Finished);
    // Exactly two launches, in order: the written file, then its folder.
    QCOMPARE(launched.size(), 2);
    const QString written = launched.first().toLocalFile();
    QVERIFY(QFileInfo(written).isFile());
    // The document is written into the application directory's temp folder.
    QCOMPARE(QFileInfo(written).absolutePath(), QDir(dir.file(QStringLiteral("temp"))).absolutePath());
    QCOMPARE(launched.at(1).toLocalFile(), QFileInfo(written).absolutePath());
    // Told that it was written, where, and that no program opened it; not
    // that the export failed.
    QStringList texts = ui.texts();
    // This message, when present, is removed so only the not-opened question is left to compare.
    texts.removeAll(QStringLiteral("本机必须装有微软Office电子表格软件！"));
    QCOMPARE(texts, QStringList{DesktopDocumentOpener::notOpenedQuestion(written)});
    QCOMPARE(ui.last().caption, QStringLiteral("选择"));
}

QTEST_MAIN(TestDesktopUi)
#include "tst_desktopui.moc"
