/*
 * Tests the TfrmPersonInfoAddon wizard, which shows qualification fields of CurGrxx as read-only
 * text and writes the chosen codes back. initTestCase creates one wizard over a test directory
 * whose database has the code tables loaded, and every test reuses it. show sets AddonMode and
 * runs exec through driveModal, which calls the drive callback while the modal dialog is open. In
 * mode 1 the edits are filled from CurGrxx codes, and in mode 0 they start empty. Next checks the
 * fields in a fixed order; on the last page, a complete form closes the dialog and stores its
 * values.
 */
#include "app/untGlobal.h"
#include "edit/PersonRecord.h"
#include "edit/gui/untPersonInfoAddon.h"
#include "support/CodeTables.h"
#include "support/DesktopPlacement.h"
#include "support/ModalDriver.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

using namespace kvam;

class TestWizard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void newModeStartsEmptyAndPagesTurn();
    void completionChecksEveryField();
    void editModeFillsAndCompletes();
    void picksWriteTheirCodesAtOnce();
    void opensCentredOnTheDesktop();

private:
    bool show(int mode, const std::function<void(QDialog *)> &drive);

    test::TestAppDir *m_dir = nullptr;
    TfrmPersonInfoAddon *m_wizard = nullptr;
};

// Each helper finds a widget by object name, except page, which takes the first QStackedWidget
// found.
static QLineEdit *edit(QDialog *d, const char *name) { return d->findChild<QLineEdit *>(QString::fromLatin1(name)); }
static void next(QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("btnNextStep"))->click(); }
static int page(QDialog *d) { return d->findChild<QStackedWidget *>()->currentIndex(); }
static QString warning(QDialog *d) { return d->findChild<QLabel *>(QStringLiteral("pnlWarning"))->text(); }

void TestWizard::initTestCase()
{
    // The code tables are loaded before the wizard is built.
    m_dir = new test::TestAppDir(1);
    QVERIFY(test::loadCodeTables(m_dir->db()));
    m_wizard = new TfrmPersonInfoAddon;
}

void TestWizard::cleanupTestCase()
{
    // The wizard is deleted before the directory holding its database.
    delete m_wizard;
    delete m_dir;
}

bool TestWizard::show(int mode, const std::function<void(QDialog *)> &drive)
{
    // AddonMode must be set before exec so that showing the dialog fills the fields for that mode.
    m_wizard->AddonMode = mode;
    return test::driveModal([this]() { m_wizard->exec(); }, drive);
}

void TestWizard::newModeStartsEmptyAndPagesTurn()
{
    test::TestUi ui;
    // Mode 1 shows this code. The mode 0 showing that follows must still start empty, and it uses
    // the default date rather than the stored 2010 date.
    CurGrxx.z_sbzg = QStringLiteral("0102");
    CurGrxx.z_xrjszgsj = QStringLiteral("2010-01-01");
    QVERIFY(show(1, [](QDialog *d) { QVERIFY(!edit(d, "edtZG")->text().isEmpty()); }));
    QVERIFY(show(0, [](QDialog *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("请填写以下信息"));
        for (const char *name : {"edtZG", "edtDJ", "edtZY", "edtJSFS", "edtJSJ", "edtWY", "edtJSZG"}) {
            QVERIFY(edit(d, name)->text().isEmpty());
            QVERIFY(edit(d, name)->isReadOnly());
        }
        QCOMPARE(d->findChild<QDateEdit *>(QStringLiteral("mskZGSJ"))->date(), QDate(2000, 1, 1));
        auto *back = d->findChild<QPushButton *>(QStringLiteral("btnPreStep"));
        QCOMPARE(page(d), 0);
        QCOMPARE(warning(d), QStringLiteral("请选择申报种类!!!"));
        // The back button is hidden on the first page and shown on the second.
        QVERIFY(back->isHidden());
        next(d);
        QCOMPARE(page(d), 1);
        QCOMPARE(warning(d), QStringLiteral("请正确选择成绩，舞弊者取消评审资格!!!"));
        QVERIFY(!back->isHidden());
        back->click();
        QCOMPARE(page(d), 0);
        QVERIFY(back->isHidden());
        // The wizard is left on page 1, so the next showing proves that it returns to page 0.
        next(d);
    }));
    QVERIFY(ui.messages().isEmpty());
    // Every showing starts on the first page.
    QVERIFY(show(0, [](QDialog *d) { QCOMPARE(page(d), 0); }));
}

void TestWizard::completionChecksEveryField()
{
    test::TestUi ui;
    QVERIFY(show(0, [&](QDialog *d) {
        // Next on page 1 with nothing filled shows an error and keeps the dialog open on that
        // page.
        next(d);
        next(d);
        QVERIFY(d->isVisible());
        QCOMPARE(page(d), 1);
        QCOMPARE(ui.last().text, QStringLiteral("您未正确填写申报资格信息，请检查后填写"));
        QCOMPARE(ui.last().caption, QStringLiteral("错误"));
        const std::pair<const char *, const char *> fields[] = {{"edtZG", "高级工程师"}, {"edtDJ", "中级"},
                                                                {"edtZY", "机电一体化"}, {"edtJSFS", "正常晋升"},
                                                                {"edtJSJ", "合格"},      {"edtWY", "合格"}};
        const char *labels[] = {"申报等级", "申报专业", "晋升方式", "计算机成绩", "外语成绩", "现任技术资格"};
        // Each pass fills one field, and the error then names the next field in order: after edtZG
        // is filled, 申报等级 is reported. The last pass reports 现任技术资格, so the dialog never closes
        // here.
        for (int i = 0; i < 6; ++i) {
            edit(d, fields[i].first)->setText(QString::fromUtf8(fields[i].second));
            next(d);
            QCOMPARE(ui.last().text, QStringLiteral("您未正确填写") + QString::fromUtf8(labels[i])
                                         + QStringLiteral("信息，请检查后填写"));
            QVERIFY(d->isVisible());
        }
    }));
}

void TestWizard::editModeFillsAndCompletes()
{
    test::TestUi ui;
    CurGrxx.z_sbzg = QStringLiteral("0102");
    // In mode 1 these codes appear as 中级, 破格晋升, 合格, 免试 and 工程师.
    CurGrxx.z_sbdj = 3;
    CurGrxx.z_sbzy = QStringLiteral("010102");
    CurGrxx.z_jsfs = 2;
    CurGrxx.z_jsjcj = 1;
    CurGrxx.z_wycj = 3;
    CurGrxx.z_xrjszg = QStringLiteral("0103");
    CurGrxx.z_xrjszgsj = QStringLiteral("2012-05-01");
    QVERIFY(show(1, [](QDialog *d) {
        const std::pair<const char *, const char *> shown[] = {
            {"edtZG", "高级工程师"}, {"edtDJ", "中级"}, {"edtZY", "机电一体化"}, {"edtJSFS", "破格晋升"},
            {"edtJSJ", "合格"},      {"edtWY", "免试"}, {"edtJSZG", "工程师"}};
        for (const auto &[name, text] : shown)
            QCOMPARE(edit(d, name)->text(), QString::fromUtf8(text));
        QCOMPARE(d->findChild<QDateEdit *>(QStringLiteral("mskZGSJ"))->date(), QDate(2012, 5, 1));
        // Another level and result, as the picker would put them.
        edit(d, "edtDJ")->setText(QStringLiteral("正高级"));
        edit(d, "edtWY")->setText(QStringLiteral("缺考"));
        d->findChild<QDateEdit *>(QStringLiteral("mskZGSJ"))->setDate(QDate(2013, 6, 1));
        // The first Next goes from page 0 to page 1, and the second completes the wizard and
        // closes it.
        next(d);
        next(d);
        QVERIFY(!d->isVisible());
    }));
    QVERIFY(ui.messages().isEmpty());
    QCOMPARE(CurGrxx.z_sbdj, 1);
    QCOMPARE(CurGrxx.z_jsfs, 2);
    QCOMPARE(CurGrxx.z_wycj, 4);
    // The date is written back as ISO text.
    QCOMPARE(CurGrxx.z_xrjszgsj, QStringLiteral("2013-06-01"));

    // A stored date that is no date is reported.
    CurGrxx.z_xrjszgsj = QStringLiteral("2013-13-01");
    QVERIFY(show(1, [](QDialog *) {}));
    QCOMPARE(ui.last().text, QStringLiteral("初始化个人信息编辑界面出错"));
}

void TestWizard::picksWriteTheirCodesAtOnce()
{
    test::TestUi ui;
    // Cleared so that the codes checked below can only come from the pick.
    CurGrxx.z_sbzg.clear();
    CurGrxx.z_sbxl.clear();
    QVERIFY(show(0, [](QDialog *d) {
        QLineEdit *zg = edit(d, "edtZG");
        zg->setFocus();
        // A typed letter opens the picker; it never reaches the edit.
        QVERIFY(test::driveModal([&]() { QTest::keyClick(zg, Qt::Key_G); },
                                 [](QDialog *picker) {
                                     auto *tree = picker->findChild<QTreeWidget *>(QStringLiteral("tvCode"));
                                     // The second top-level item is the 卫生技术人员 series, and its
                                     // first child is picked.
                                     QTreeWidgetItem *series = tree->topLevelItem(1);
                                     QCOMPARE(series->text(0), QStringLiteral("卫生技术人员"));
                                     tree->setCurrentItem(series->child(0));
                                     picker->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                                 }));
        QCOMPARE(zg->text(), QStringLiteral("主任医师"));
        // The pick writes the title code and its series code to CurGrxx right away, before the
        // wizard completes.
        QCOMPARE(CurGrxx.z_sbzg, QStringLiteral("0201"));
        QCOMPARE(CurGrxx.z_sbxl, QStringLiteral("02"));
    }));
    // Closing the wizard keeps the pick.
    QCOMPARE(CurGrxx.z_sbzg, QStringLiteral("0201"));
}

void TestWizard::opensCentredOnTheDesktop()
{
    test::TestUi ui;
    // Its parent is the main window, which is minimised or anywhere while
    // the editor is open.
    QWidget main;
    // The small parent sits near the corner, so centring on the parent could not pass the check
    // below.
    main.setGeometry(10, 10, 300, 200);
    main.show();
    TfrmPersonInfoAddon wizard(&main);
    for (int showing = 0; showing < 2; ++showing) {
        QVERIFY(test::driveModal([&]() { wizard.exec(); },
                                 [](QDialog *d) {
                                     const QPoint offset = test::offsetFromDesktopCentre(d);
                                     // Up to 2 pixels of total offset from the desktop centre is
                                     // allowed.
                                     QVERIFY2(offset.manhattanLength() <= 2,
                                              qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
                                     // Moving the dialog away means the second showing proves it
                                     // is centred again on every exec.
                                     d->move(0, 0);
                                 }));
    }
}

// The moc include after it is needed because this Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
