/*
 * Opens the person editor TfrmGrxx through editCurrentRecord, just as the main window does, and
 * checks what it shows, refuses and stores in a test database loaded with the code tables. The
 * editor is modal, so openEditor hands the steps to test::driveModal. Buttons that bring up the
 * wizard go through throughWizard, which activates the editor again afterwards. TestUi records
 * each message, beep and answer and serves queued answers and file names, so no real dialog blocks
 * a test. Results are read straight from grjbxx00, through stored or m_dir->scalar. Tests that
 * change m_existing's number restore it, because later tests open that record.
 */
#include "app/untGlobal.h"
#include "edit/PersonFixture.h"
#include "edit/PersonRecord.h"
#include "edit/UnitCodeEntry.h"
#include "edit/gui/PersonEditing.h"
#include "edit/gui/PhotoBox.h"
#include "edit/gui/untGrxx.h"
#include "edit/gui/untPersonInfoAddon.h"
#include "platform/gui/QtUi.h"
#include "support/CodeTables.h"
#include "support/ModalDriver.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTreeWidget>

using namespace kvam;

class TestPersonEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void openChangeSave();
    void newRecordIsSavedThroughTheForm();
    void refusedSavesKeepSaveEnabled();
    void afterNewTheUnitNameStaysUnconfirmed();
    void birthDateFromTheNumber_data();
    void birthDateFromTheNumber();
    void highestEducationSameAsFirst();
    void badStoredDateDoesNotStopTheFilling();
    void keyFilters();
    void pickedLeafIsSavedAsTheLeaf();
    void retryAfterARefusedUpdate_data();
    void retryAfterARefusedUpdate();
    void recordDeletedWhileItsEditorIsOpen();
    void faultyIdentityCardAsksBeforeSaving();
    void buttonsAndTheFailedFieldStayInSight();
    void saveClickedRightAfterTypingAUnitCode();

private:
    // Opens the editor as the main window does and drives it.
    bool openEditor(const std::optional<QString> &zjhm, const std::function<void(TfrmGrxx *)> &drive,
                    bool *refresh = nullptr);
    // Writes a JPEG of the given size under temp/ in the test directory and returns its path.
    QString writePicture(const char *name, int width, int height);
    // One column of a person's row, or all of it as one text ("*").
    QString stored(const QString &zjhm, const char *column = "*");

    // Created in initTestCase and deleted in cleanupTestCase, after the wizard.
    test::TestAppDir *m_dir = nullptr;
    // One wizard instance, passed to every editor the tests open.
    TfrmPersonInfoAddon *m_wizard = nullptr;
    // The lowest z_zjhm present when the run starts. Tests that change the number move the row
    // back to it.
    QString m_existing;
};

// Finds a child by object name, as a QLineEdit unless another type is given; a missing child gives
// a null pointer.
template <class T = QLineEdit>
static T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QString::fromLatin1(name));
}

static void click(QWidget *form, const char *button) { child<QPushButton>(form, button)->click(); }

static void typeText(QWidget *w, const QString &text)
{
    // Each character goes out as text only, with Key_unknown as its key code, so characters with
    // no key of their own, such as Chinese ones, reach the edit too.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Closes the wizard when it comes up, optionally after a look at it.
static auto closeWizard(const std::function<void(QDialog *)> &look = {})
{
    // Optionally runs look on the wizard first, then rejects it so it closes without going on.
    return [look](QDialog *wizard) {
        if (look)
            look(wizard);
        wizard->reject();
    };
}

// Clicks a button of the editor that shows the wizard, drives the wizard,
// and makes the editor the active window again, as the desktop would.
static bool throughWizard(QWidget *editor, const char *button, const std::function<void(QDialog *)> &drive)
{
    // True only when the wizard came up and the editor then became the active window again.
    const bool shown = test::driveModal([&]() { click(editor, button); }, drive);
    editor->activateWindow();
    return QTest::qWaitForWindowActive(editor) && shown;
}

void TestPersonEditor::initTestCase()
{
    m_dir = new test::TestAppDir(3);
    QVERIFY(m_dir->isValid());
    QVERIFY(test::loadCodeTables(m_dir->db()));
    // scalar gives the first row's value, here the lowest number.
    m_existing = m_dir->scalar(QStringLiteral("select z_zjhm from grjbxx00 order by z_zjhm limit 1")).toString();
    m_wizard = new TfrmPersonInfoAddon;
}

void TestPersonEditor::cleanupTestCase()
{
    delete m_wizard;
    delete m_dir;
}

// CurGrxx is global; without the reset the previous test's record would show through.
// badStoredDateDoesNotStopTheFilling sets it on purpose after this.
void TestPersonEditor::init() { CurGrxx = TGrxx{}; }

bool TestPersonEditor::openEditor(const std::optional<QString> &zjhm, const std::function<void(TfrmGrxx *)> &drive,
                                  bool *refresh)
{
    bool result = false;
    // zjhm is passed to editCurrentRecord as given; std::nullopt opens the editor with the record
    // query closed. The editor's result tells the caller whether to refresh the grid.
    const bool shown = test::driveModal([&]() { result = editCurrentRecord(nullptr, m_dir->db(), *m_wizard, zjhm); },
                                        [&](QDialog *d) {
                                            auto *editor = qobject_cast<TfrmGrxx *>(d);
                                            QVERIFY(editor);
                                            d->activateWindow();
                                            QVERIFY(QTest::qWaitForWindowActive(d));
                                            drive(editor);
                                        });
    // The result is only reported when the caller asked for it; the return value says whether the
    // editor came up.
    if (refresh)
        *refresh = result;
    return shown;
}

QString TestPersonEditor::writePicture(const char *name, int width, int height)
{
    const QString path = m_dir->file(QStringLiteral("temp/") + QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(test::jpegOfSize(width, height));
    return path;
}

void TestPersonEditor::openChangeSave()
{
    test::TestUi ui;
    QSqlQuery photo(m_dir->db());
    // A photo is stored first, so the check further down also shows that a save keeps a photo
    // nobody touched.
    QVERIFY(photo.prepare(QStringLiteral("update grjbxx00 set z_grzp = :p where z_zjhm = :z")));
    photo.bindValue(QStringLiteral(":p"), test::jpegOfSize(90, 120));
    photo.bindValue(QStringLiteral(":z"), m_existing);
    QVERIFY(photo.exec());
    // Joins the columns the edit below must leave alone, the photo as hex among them, so one text
    // comparison covers them all.
    const QString before =
        QStringLiteral(
            "select "
            "z_xb||z_mz||z_csrq||hex(z_grzp)||z_first_bysj||z_last_sxzy||z_gzdw||z_cjgzsj||z_bz||z_sbzg||z_sbdj||"
            "z_xrjszgsj from grjbxx00 where z_zjhm = '%1'")
            .arg(m_existing);
    const QString unchanged = m_dir->scalar(before).toString();

    bool refresh = false;
    QVERIFY(openEditor(
        m_existing,
        [&](TfrmGrxx *editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("个人信息编辑"));
            // EditMode is 1 for an existing record; it is 0 with the query closed and after 新增.
            QCOMPARE(editor->EditMode, 1);
            QCOMPARE(child(editor, "edtXM")->text(),
                     m_dir->scalar(QStringLiteral("select z_xm from grjbxx00 where z_zjhm = '%1'").arg(m_existing))
                         .toString());
            QCOMPARE(child(editor, "edtGZDW")->text(), GetCodeName(CurGrxx.z_gzdw, codeGZDW));
            QVERIFY(!child<PhotoBox>(editor, "imgGRZP")->isEmpty());
            // The fields stay locked and save stays off until btnEdit has been through the wizard.
            QVERIFY(!child(editor, "edtXM")->isEnabled());
            QVERIFY(!child<QPushButton>(editor, "btnSave")->isEnabled());

            QVERIFY(throughWizard(editor, "btnEdit", closeWizard([](QDialog *wizard) {
                                      // The wizard opens filled from the record.
                                      QVERIFY(!child(wizard, "edtZG")->text().isEmpty());
                                  })));
            QVERIFY(child(editor, "edtXM")->isEnabled());
            QVERIFY(!child<QPushButton>(editor, "btnEdit")->isEnabled());
            child(editor, "edtXM")->clear();
            typeText(child(editor, "edtXM"), QStringLiteral("赵六"));
            click(editor, "btnSave");
            // tag becomes 1 after a successful save and stays 0 when a save is refused.
            QCOMPARE(editor->tag(), 1);
            QVERIFY(!child(editor, "edtXM")->isEnabled());
            QVERIFY(!child<QPushButton>(editor, "btnSave")->isEnabled());
            QVERIFY(child<QPushButton>(editor, "btnEdit")->isEnabled());
            QVERIFY(child<QPushButton>(editor, "btnAddNew")->isEnabled());
            editor->reject();
        },
        &refresh));
    // On failure the message lists every text that was shown.
    QVERIFY2(ui.messages().isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
    QVERIFY(refresh);
    QCOMPARE(m_dir->scalar(QStringLiteral("select z_xm from grjbxx00 where z_zjhm = '%1'").arg(m_existing)).toString(),
             QStringLiteral("赵六"));
    QCOMPARE(m_dir->scalar(before).toString(), unchanged);

    // With the record query closed nothing is read and the grid is not
    // refreshed.
    QVERIFY(openEditor(
        std::nullopt,
        [](TfrmGrxx *editor) {
            QCOMPARE(editor->EditMode, 0);
            QVERIFY(child(editor, "edtXM")->text().isEmpty());
            // With no record read, the birth date stays at DefaultDate.
            QCOMPARE(child<QDateEdit>(editor, "mskCSRQ")->date(), DefaultDate);
        },
        &refresh));
    QVERIFY(!refresh);
}

void TestPersonEditor::newRecordIsSavedThroughTheForm()
{
    test::TestUi ui;
    const PersonEntry e = test::sampleEntry();
    const QString zjhm = QStringLiteral("110101198001010045");
    QVERIFY(openEditor(QString(), [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnAddNew", [&](QDialog *wizard) {
            const ApplicationDetails d = test::sampleDetails();
            // Each pair names a wizard edit and the sampleDetails field it takes.
            const std::pair<const char *, QString> texts[] = {{"edtZG", d.zg},     {"edtDJ", d.dj},   {"edtZY", d.zy},
                                                              {"edtJSFS", d.jsfs}, {"edtJSJ", d.jsj}, {"edtWY", d.wy},
                                                              {"edtJSZG", d.jszg}};
            for (const auto &[name, text] : texts)
                child(wizard, name)->setText(text);
            child<QDateEdit>(wizard, "mskZGSJ")->setDate(d.zgsj);
            test::presetPickedCodes(CurGrxx);
            click(wizard, "btnNextStep");
            // Two Next steps finish the wizard and close it.
            click(wizard, "btnNextStep");
            QVERIFY(!wizard->isVisible());
        }));
        QCOMPARE(editor->EditMode, 0);
        // What the pickers would have put into the coded edits.
        const std::pair<const char *, QString> texts[] = {{"edtMZ", e.mz},
                                                          {"edtZJLX", e.zjlx},
                                                          {"edtZZMM", e.zzmm},
                                                          {"edtFirstXL", e.firstXl},
                                                          {"edtFirstXW", e.firstXw},
                                                          {"edtfirstSXZY", e.firstSxzy},
                                                          {"edtLastXL", e.lastXl},
                                                          {"edtLastXW", e.lastXw},
                                                          {"edtLastSXZY", e.lastSxzy},
                                                          {"edtDWXZ", e.dwxz},
                                                          {"edtCSZY", e.cszy},
                                                          {"edtFirstBYYX", e.firstByyx},
                                                          {"edtFirstZSHM", e.firstZshm},
                                                          {"edtLastBYYX", e.lastByyx},
                                                          {"edtLastZSHM", e.lastZshm}};
        for (const auto &[name, text] : texts)
            child(editor, name)->setText(text);
        typeText(child(editor, "edtXM"), QStringLiteral("钱七"));
        child<QRadioButton>(editor, "rdgXB_1")->setChecked(true);
        child(editor, "edtZJHM")->setFocus();
        QTest::keyClicks(child(editor, "edtZJHM"), zjhm);
        // Moving the focus off edtZJHM fills the birth date from the number: characters 7 to 14 of
        // 110101198001010045 are 19800101, giving 1 January 1980.
        child(editor, "edtDH1")->setFocus();
        QCOMPARE(child<QDateEdit>(editor, "mskCSRQ")->date(), QDate(1980, 1, 1));
        QTest::keyClicks(child(editor, "edtDH1"), QStringLiteral("08711234567"));
        QTest::keyClicks(child(editor, "edtDH2"), QStringLiteral("13900000000"));
        child<QPlainTextEdit>(editor, "memBZ")->setPlainText(e.bz);

        QLineEdit *unit = child(editor, "edtGZDW");
        unit->setFocus();
        unit->clear();
        QTest::keyClicks(unit, QStringLiteral("1101100120010000"));
        // The Yes is queued before Return, because Return on a typed code asks to confirm the unit
        // it names.
        ui.queueAnswer(MsgAnswer::Yes);
        QTest::keyClick(unit, Qt::Key_Return);
        // Once confirmed, the code gives way to the unit's name.
        QCOMPARE(unit->text(), QStringLiteral("计算机科学与技术学院"));

        // Only the certificate photo: the personal one stays empty.
        ui.queueFileName(writePicture("id.jpg", 200, 150));
        QTest::mouseDClick(child<PhotoBox>(editor, "imgZJZP"), Qt::LeftButton);
        QVERIFY(!child<PhotoBox>(editor, "imgZJZP")->isEmpty());
        click(editor, "btnSave");
        QCOMPARE(editor->tag(), 1);
        // The record just inserted is the one a later 修改 updates.
        QCOMPARE(editor->OldZjhm, zjhm);
    }));
    // The confirmation is the only message in the whole run.
    QCOMPARE(ui.texts(), QStringList{UnitCodeEntry::confirmQuestion(QStringLiteral("计算机科学与技术学院"))});
    const QString row = m_dir
                            ->scalar(QStringLiteral("select "
                                                    "z_xm||'|'||z_xb||'|'||z_csrq||'|'||z_yijzgbm||'|'||z_erjzgbm||'|'|"
                                                    "|z_sanjzgbm||'|'||z_sijzgbm||'|'||"
                                                    "length(z_grzp)||'|'||z_sbzg||'|'||z_wycj||'|'||coalesce(z_shbz,z_"
                                                    "psbz,z_zkbz,'unset') from grjbxx00 where "
                                                    "z_zjhm = '%1'")
                                         .arg(zjhm))
                            .toString();
    // The row is joined with '|': the fourth level code is empty for a level-3 code, the personal
    // photo has length 0 since none was chosen, and unset means z_shbz, z_psbz and z_zkbz are all
    // null.
    QCOMPARE(row,
             QStringLiteral("钱七|2|1980-01-01|1101000000000000|1101100100000000|1101100120010000||0|0102|3|unset"));
    QVERIFY(m_dir->scalar(QStringLiteral("select length(z_zjzp) from grjbxx00 where z_zjhm = '%1'").arg(zjhm)).toInt()
            > 100);

    // Opened again: no personal photo, the certificate one.
    QVERIFY(openEditor(zjhm, [](TfrmGrxx *editor) {
        QVERIFY(child<PhotoBox>(editor, "imgGRZP")->isEmpty());
        QVERIFY(!child<PhotoBox>(editor, "imgZJZP")->isEmpty());
        QCOMPARE(child<QPlainTextEdit>(editor, "memBZ")->toPlainText(), test::sampleEntry().bz);
    }));
}

void TestPersonEditor::refusedSavesKeepSaveEnabled()
{
    test::TestUi ui;
    const int rows = m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt();
    // The photo is kept as hex to show that neither refused save below changed it.
    const QString stored =
        m_dir->scalar(QStringLiteral("select hex(z_grzp) from grjbxx00 where z_zjhm = '%1'").arg(m_existing))
            .toString();
    QVERIFY(openEditor(m_existing, [&](TfrmGrxx *editor) {
        auto *save = child<QPushButton>(editor, "btnSave");
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        // A file that is no picture is refused when chosen.
        QFile text(m_dir->file(QStringLiteral("temp/notes.jpg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        ui.queueFileName(text.fileName());
        QTest::mouseDClick(child<PhotoBox>(editor, "imgGRZP"), Qt::LeftButton);
        QCOMPARE(ui.last().caption, QStringLiteral("提示"));
        // A picture one pixel too wide is refused on save.
        ui.queueFileName(writePicture("big.jpg", 301, 400));
        QTest::mouseDClick(child<PhotoBox>(editor, "imgGRZP"), Qt::LeftButton);
        save->click();
        QCOMPARE(ui.last().text, QStringLiteral("您选择的个人图片的大小超过300*400,请重新选择"));
        QCOMPARE(ui.last().caption, QStringLiteral("提示"));
        // After a refused save the fields stay open and save stays enabled for another try.
        QVERIFY(save->isEnabled());
        QVERIFY(child(editor, "edtXM")->isEnabled());
        QCOMPARE(editor->tag(), 0);
    }));
    QCOMPARE(m_dir->scalar(QStringLiteral("select hex(z_grzp) from grjbxx00 where z_zjhm = '%1'").arg(m_existing))
                 .toString(),
             stored);

    // A new record with the wizard closed at once: saving reopens it, empty.
    QVERIFY(openEditor(m_existing, [&](TfrmGrxx *editor) {
        auto *save = child<QPushButton>(editor, "btnSave");
        // 新增 with the wizard closed at once leaves the application data empty.
        QVERIFY(throughWizard(editor, "btnAddNew", closeWizard()));
        QVERIFY(child(editor, "edtXM")->text().isEmpty());
        // A save then reports the missing data and opens the wizard again, empty, with its date at
        // DefaultDate.
        QVERIFY(throughWizard(editor, "btnSave", closeWizard([&](QDialog *wizard) {
                                  QCOMPARE(ui.last().text, QStringLiteral("您未正确填写申报资格信息，请检查后填写"));
                                  QVERIFY(child(wizard, "edtZG")->text().isEmpty());
                                  QCOMPARE(child<QDateEdit>(wizard, "mskZGSJ")->date(), DefaultDate);
                              })));
        QVERIFY(save->isEnabled());
        QCOMPARE(editor->tag(), 0);
    }));
    // No row was inserted by either refused save.
    QCOMPARE(m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), rows);
}

void TestPersonEditor::afterNewTheUnitNameStaysUnconfirmed()
{
    test::TestUi ui;
    QVERIFY(openEditor(m_existing, [&](TfrmGrxx *editor) {
        QLineEdit *unit = child(editor, "edtGZDW");
        const QString name = unit->text();
        QVERIFY(!name.isEmpty());
        QVERIFY(throughWizard(editor, "btnAddNew", closeWizard()));
        // 新增 keeps the unit's name in the edit but marks it unconfirmed.
        QCOMPARE(unit->text(), name);
        QVERIFY(!unitCodeEntry(UnitEntryForm::Editor).UnitConfirmed);
        unit->setFocus(Qt::TabFocusReason);
        ui.clear();
        child(editor, "edtDWXZ")->setFocus(Qt::TabFocusReason);
        // Leaving the unconfirmed unit edit reports that no unit was found.
        QCOMPARE(ui.texts(), QStringList{UnitCodeEntry::notFoundMessage()});
        // The focus only goes back to the unit edit once pending events have run.
        QCoreApplication::processEvents();
        QVERIFY(unit->hasFocus());
    }));
}

void TestPersonEditor::birthDateFromTheNumber_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("reported");
    // 15 and 18 characters both give the date: 800101 and 19800101 each mean 1 January 1980. Month
    // 13 and 17 characters are reported and leave 1 January 2000. Another document type neither
    // fills the date nor reports anything.
    QTest::newRow("15 characters") << "身份证"
                                   << "110101800101123" << QDate(1980, 1, 1) << false;
    QTest::newRow("18 characters") << "身份证"
                                   << "11010119800101123X" << QDate(1980, 1, 1) << false;
    QTest::newRow("impossible date") << "身份证"
                                     << "11010119801301123X" << QDate(2000, 1, 1) << true;
    QTest::newRow("17 characters") << "身份证"
                                   << "11010119800101123" << QDate(2000, 1, 1) << true;
    QTest::newRow("another document") << "护照"
                                      << "110101800101123" << QDate(2000, 1, 1) << false;
}

void TestPersonEditor::birthDateFromTheNumber()
{
    QFETCH(QString, type);
    QFETCH(QString, number);
    QFETCH(QDate, date);
    QFETCH(bool, reported);
    test::TestUi ui;
    QVERIFY(openEditor(std::nullopt, [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnAddNew", closeWizard()));
        child(editor, "edtZJLX")->setText(type);
        child(editor, "edtZJHM")->setFocus();
        QTest::keyClicks(child(editor, "edtZJHM"), number);
        // Moving the focus on is what sets off the check and the date filling.
        child(editor, "edtZZMM")->setFocus(Qt::TabFocusReason);
        QCOMPARE(child<QDateEdit>(editor, "mskCSRQ")->date(), date);
    }));
    QCOMPARE(ui.texts(), reported ? QStringList{"您输入的证件号码不能生成生日信息，请检查！"} : QStringList{});
}

void TestPersonEditor::highestEducationSameAsFirst()
{
    QVERIFY(openEditor(m_existing, [](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        child(editor, "edtFirstZSHM")->setText(QStringLiteral("Z-1"));
        child<QDateEdit>(editor, "mskFirstBYSJ")->setDate(QDate(1999, 7, 1));
        auto *same = child<QCheckBox>(editor, "chkSameAsAbove");
        // Checking copies the first education's fields and date to the last ones; unchecking
        // empties them and sets the date to 1 January 2000.
        same->click();
        for (const char *name : {"XL", "XW", "SXZY", "BYYX", "ZSHM"}) {
            // The first subject edit is spelled edtfirstSXZY, with a lower-case f, unlike the
            // others.
            const QByteArray first = QByteArray(qstrcmp(name, "SXZY") == 0 ? "edtfirst" : "edtFirst") + name;
            QCOMPARE(child(editor, (QByteArray("edtLast") + name).constData())->text(),
                     child(editor, first.constData())->text());
        }
        QCOMPARE(child(editor, "edtLastZSHM")->text(), QStringLiteral("Z-1"));
        QCOMPARE(child<QDateEdit>(editor, "mskLastBYSJ")->date(), QDate(1999, 7, 1));
        same->click();
        for (const char *name : {"edtLastXL", "edtLastXW", "edtLastSXZY", "edtLastBYYX", "edtLastZSHM"})
            QVERIFY(child(editor, name)->text().isEmpty());
        QCOMPARE(child<QDateEdit>(editor, "mskLastBYSJ")->date(), QDate(2000, 1, 1));
    }));
}

void TestPersonEditor::badStoredDateDoesNotStopTheFilling()
{
    test::TestUi ui;
    // The highest number, so m_existing's row is not the one spoiled.
    const QString other = m_dir->scalar(QStringLiteral("select z_zjhm from grjbxx00 order by z_zjhm desc")).toString();
    // An empty z_first_bysj cannot be read as a date; z_bz, filled after it, shows whether the
    // filling went on.
    m_dir->exec(QStringLiteral("update grjbxx00 set z_first_bysj = '', z_bz = 'after' where z_zjhm = '%1'").arg(other));
    // The old value in CurGrxx would show if memBZ were not filled from the new record.
    CurGrxx.z_bz = QStringLiteral("previous person");
    QVERIFY(openEditor(other, [](TfrmGrxx *editor) {
        QCOMPARE(child<QPlainTextEdit>(editor, "memBZ")->toPlainText(), QStringLiteral("after"));
        QCOMPARE(child<QDateEdit>(editor, "mskFirstBYSJ")->date(), DefaultDate);
    }));
    // The bad date gives exactly one message, and the memo above still shows the record's value.
    QCOMPARE(ui.texts(), QStringList{"初始化个人信息编辑界面出错"});
}

void TestPersonEditor::keyFilters()
{
    test::TestUi ui;
    QVERIFY(openEditor(std::nullopt, [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnAddNew", closeWizard()));
        for (const char *name : {"edtDH1", "edtDH2", "edtDH3", "edtDH4"}) {
            QLineEdit *phone = child(editor, name);
            phone->setFocus();
            // a is refused with a beep, and Backspace then removes the 3, leaving 12.
            QTest::keyClicks(phone, QStringLiteral("12a3"));
            QTest::keyClick(phone, Qt::Key_Backspace);
            QCOMPARE(phone->text(), QStringLiteral("12"));
        }
        // Four beeps, one for the refused letter in each phone field.
        QCOMPARE(ui.beeps(), 4);
        QLineEdit *name = child(editor, "edtXM");
        name->setFocus();
        // The space is refused in edtXM, leaving ab.
        QTest::keyClicks(name, QStringLiteral("a b"));
        QCOMPARE(name->text(), QStringLiteral("ab"));
        QCOMPARE(name->maxLength(), 8);
        QCOMPARE(child(editor, "edtZJHM")->maxLength(), 18);
        QCOMPARE(child(editor, "edtFirstBYYX")->maxLength(), 50);
        QCOMPARE(child(editor, "edtLastZSHM")->maxLength(), 30);
        QCOMPARE(child(editor, "edtDH3")->maxLength(), 15);
        // Escape does not close the editor.
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        // Tab in 备注 moves on; it is no character of the text.
        auto *memo = child<QPlainTextEdit>(editor, "memBZ");
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("ab"));
        QTest::keyClick(memo, Qt::Key_Tab);
        QCOMPARE(memo->toPlainText(), QStringLiteral("ab"));
        QVERIFY(!memo->hasFocus());
    }));
}

QString TestPersonEditor::stored(const QString &zjhm, const char *column)
{
    QSqlQuery query(m_dir->db());
    // The column list goes into the text; the number is bound, so a quote in it changes no SQL.
    query.prepare(QStringLiteral("select %1 from grjbxx00 where z_zjhm = :z").arg(QString::fromLatin1(column)));
    query.bindValue(QStringLiteral(":z"), zjhm);
    // "(none)" stands for a missing row or a failed query.
    if (!query.exec() || !query.next())
        return QStringLiteral("(none)");
    QStringList values;
    // Every column is joined with '|'; retryAfterARefusedUpdate takes the first part as the z_xm
    // value.
    for (int i = 0; i < query.record().count(); ++i)
        values << query.value(i).toString();
    return values.join(QLatin1Char('|'));
}

void TestPersonEditor::pickedLeafIsSavedAsTheLeaf()
{
    test::TestUi ui;
    // 经济学 names the category 02 and its leaf 020101.
    QVERIFY(openEditor(m_existing, [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        QLineEdit *subject = child(editor, "edtfirstSXZY");
        QVERIFY(test::driveModal([&]() { QTest::mouseClick(subject, Qt::LeftButton); },
                                 [](QDialog *picker) {
                                     auto *tree = picker->findChild<QTreeWidget *>(QStringLiteral("tvCode"));
                                     QTreeWidgetItem *leaf = nullptr;
                                     // The name matches both the category and its leaf; only the
                                     // match without children is used.
                                     for (QTreeWidgetItem *item : tree->findItems(
                                              QStringLiteral("经济学"), Qt::MatchExactly | Qt::MatchRecursive)) {
                                         if (item->childCount() == 0)
                                             leaf = item;
                                     }
                                     QVERIFY(leaf);
                                     tree->setCurrentItem(leaf);
                                     picker->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                                 }));
        editor->activateWindow();
        QCOMPARE(subject->text(), QStringLiteral("经济学"));
        click(editor, "btnSave");
        QCOMPARE(editor->tag(), 1);
    }));
    QVERIFY2(ui.messages().isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
    // The leaf's code is stored, not the category's.
    QCOMPARE(stored(m_existing, "z_first_sxzy"), QStringLiteral("020101"));

    // Opened again, the leaf is shown and saved as it is.
    QVERIFY(openEditor(m_existing, [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        // Saving again without a new pick must keep the leaf's code.
        click(editor, "btnSave");
    }));
    QCOMPARE(stored(m_existing, "z_first_sxzy"), QStringLiteral("020101"));
}

void TestPersonEditor::retryAfterARefusedUpdate_data()
{
    QTest::addColumn<bool>("taken");
    QTest::newRow("another person's number") << true;
    QTest::newRow("a free number") << false;
}

void TestPersonEditor::retryAfterARefusedUpdate()
{
    // 修改, a number, 保存; then 修改 and 保存 again.
    QFETCH(bool, taken);
    test::TestUi ui;
    const QString a = m_existing;
    // Another person's number, the highest one apart from a.
    const QString b =
        m_dir->scalar(QStringLiteral("select max(z_zjhm) from grjbxx00 where z_zjhm <> '%1'").arg(a)).toString();
    const QString number = taken ? b : QStringLiteral("110101198001010096");
    const QString rowA = stored(a), rowB = stored(b);
    const int rows = m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt();
    QVERIFY(openEditor(a, [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        QLineEdit *zjhm = child(editor, "edtZJHM");
        zjhm->setFocus();
        zjhm->clear();
        // The old number is cleared first, so only the typed one is in the field.
        QTest::keyClicks(zjhm, number);
        click(editor, "btnSave");
        // The second 修改 and 保存 must work after the first save, whether that save was refused or
        // not.
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        click(editor, "btnSave");
    }));
    QCOMPARE(m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), rows);
    QCOMPARE(stored(b), rowB);
    if (taken) {
        // A number that is taken is refused at each save, and a's row is left as it was.
        QCOMPARE(ui.texts(),
                 QStringList({QStringLiteral("不能更新个人基本情况"), QStringLiteral("不能更新个人基本情况")}));
        QCOMPARE(stored(a), rowA);
    } else {
        QVERIFY2(ui.messages().isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
        // A free number moves a's row to it, keeping the name, and no row is added.
        QCOMPARE(stored(a), QStringLiteral("(none)"));
        QCOMPARE(stored(number, "z_xm"), rowA.section(QLatin1Char('|'), 0, 0));
        // Moves the row back so later tests still find m_existing.
        m_dir->exec(QStringLiteral("update grjbxx00 set z_zjhm = '%1' where z_zjhm = '%2'").arg(a, number));
    }
}

void TestPersonEditor::recordDeletedWhileItsEditorIsOpen()
{
    test::TestUi ui;
    // A record with a readable first graduation date, so opening it adds no filling error to the
    // messages checked below.
    const QString c =
        m_dir->scalar(QStringLiteral("select max(z_zjhm) from grjbxx00 where z_first_bysj <> ''")).toString();
    const int rows = m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt();
    QVERIFY(openEditor(c, [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        // The row vanishes while the editor holds it, so the update finds nothing to change.
        m_dir->exec(QStringLiteral("delete from grjbxx00 where z_zjhm = '%1'").arg(c));
        click(editor, "btnSave");
        // The refused update leaves save enabled.
        QVERIFY(child<QPushButton>(editor, "btnSave")->isEnabled());
    }));
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("不能更新个人基本情况")});
    QCOMPARE(m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), rows - 1);
    QCOMPARE(stored(c), QStringLiteral("(none)"));
}

void TestPersonEditor::faultyIdentityCardAsksBeforeSaving()
{
    test::TestUi ui;
    // The last character does not match the number's check digit.
    const QString faulty = QStringLiteral("110101198001010054");
    QVERIFY(openEditor(m_existing, [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        QLineEdit *zjhm = child(editor, "edtZJHM");
        zjhm->setText(faulty);
        // No to the question stops the save.
        ui.queueAnswer(MsgAnswer::No);
        click(editor, "btnSave");
        QCOMPARE(ui.last().caption, QStringLiteral("选择"));
        QVERIFY(child<QPushButton>(editor, "btnSave")->isEnabled());
        QCOMPARE(editor->tag(), 0);
        // A lower-case check letter is stored as X.
        zjhm->setText(QStringLiteral("53260119670930010x"));
        click(editor, "btnSave");
        QCOMPARE(zjhm->text(), QStringLiteral("53260119670930010X"));
    }));
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("证件号码“") + faulty
                                     + QStringLiteral("”的校验码不对，请核对。是否仍要保存？")});
    QCOMPARE(stored(faulty), QStringLiteral("(none)"));
    QVERIFY(stored(QStringLiteral("53260119670930010X")) != QStringLiteral("(none)"));
    // Gives the record m_existing's number back for later tests.
    m_dir->exec(
        QStringLiteral("update grjbxx00 set z_zjhm = '%1' where z_zjhm = '53260119670930010X'").arg(m_existing));
}

// Whether the whole of w can be seen, not hidden by the scroll box.
static bool inSight(QWidget *w) { return w->isVisible() && w->visibleRegion().boundingRect() == w->rect(); }

void TestPersonEditor::buttonsAndTheFailedFieldStayInSight()
{
    test::TestUi ui;
    QVERIFY(openEditor(m_existing, [&](TfrmGrxx *editor) {
        // The form fits a 1366 by 768 screen with its title bar.
        QVERIFY(editor->height() <= 700 && editor->width() <= 1366);
        for (const char *name : {"btnAddNew", "btnSave", "btnEdit"})
            QVERIFY2(inSight(child<QPushButton>(editor, name)), name);
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        for (const char *name : {"btnAddNew", "btnSave", "btnEdit"})
            QVERIFY2(inSight(child<QPushButton>(editor, name)), name);

        // 手机 is at the bottom of the form; a failed check shows it.
        QLineEdit *mobile = child(editor, "edtDH2");
        mobile->clear();
        // Scrolling to the top puts the mobile field out of sight.
        child<QScrollArea>(editor, "ScrollBox1")->verticalScrollBar()->setValue(0);
        QVERIFY(!inSight(mobile));
        click(editor, "btnSave");
        QCOMPARE(ui.last().text, QStringLiteral("您未正确填写手机信息，请检查后填写"));
        // A failed check gives the field the focus and scrolls it into view.
        QVERIFY(mobile->hasFocus());
        QVERIFY(inSight(mobile));
        QCOMPARE(editor->tag(), 0);
    }));
}

void TestPersonEditor::saveClickedRightAfterTypingAUnitCode()
{
    // With real message boxes: the question about the unit is modal, and the
    // mouse button is released while it is up, as it is for a clerk.
    QtUi qtUi;
    // setUi returns the interface it replaces, which is put back at the end.
    Ui *previous = setUi(&qtUi);
    const QString code = QStringLiteral("1101100120010000");
    QVERIFY(openEditor(m_existing, [&](TfrmGrxx *editor) {
        QVERIFY(throughWizard(editor, "btnEdit", closeWizard()));
        QLineEdit *unit = child(editor, "edtGZDW");
        unit->setFocus();
        unit->clear();
        QTest::keyClicks(unit, code);
        auto *save = child<QPushButton>(editor, "btnSave");
        bool released = false;
        // The press moves the focus off the unit edit, and the unit question comes up while the
        // button is still held down. It is released while the box is up, and released makes sure
        // it is not released a second time.
        QVERIFY(test::driveModal(
            [&]() {
                QTest::mousePress(save, Qt::LeftButton);
                if (!released)
                    QTest::mouseRelease(save, Qt::LeftButton);
            },
            [&](QDialog *d) {
                auto *box = qobject_cast<QMessageBox *>(d);
                QVERIFY(box);
                QCOMPARE(box->text(), UnitCodeEntry::confirmQuestion(QStringLiteral("计算机科学与技术学院")));
                QTest::mouseRelease(save, Qt::LeftButton);
                released = true;
                // Yes confirms the unit, and the save held up by the question still runs: tag
                // becomes 1 and save is turned off.
                box->button(QMessageBox::Yes)->click();
            }));
        QCOMPARE(unit->text(), QStringLiteral("计算机科学与技术学院"));
        QCOMPARE(editor->tag(), 1);
        QVERIFY(!save->isEnabled());
    }));
    setUi(previous);
    // The unit's code is stored, not the name shown in the edit.
    QCOMPARE(stored(m_existing, "z_gzdw"), code);
}

QTEST_MAIN(TestPersonEditor)
#include "tst_personeditor.moc"
