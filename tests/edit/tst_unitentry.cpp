/*
 * Drives a UnitCodeEdit on a line edit with simulated typing, Return presses and focus changes,
 * then checks the messages recorded by TestUi, the per-form UnitCodeEntry state and the global
 * CurGrxx.z_gzdw. Before each test, init resets the state of all four forms and loads a six-row
 * codeGZDW table, so no test starts with a confirmed unit. Answers to the confirmation question
 * are queued on TestUi before the key or focus change that raises it. A lookup runs on Return and
 * again when focus leaves the edit for the second edit.
 */
#include "data/CodeCache.h"
#include "edit/PersonRecord.h"
#include "edit/UnitCodeEntry.h"
#include "edit/gui/UnitCodeEdit.h"
#include "support/TestUi.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace kvam;

// Needed so UnitEntryForm can be a QTest data column and be read back with QFETCH in
// levelAndChildren.
Q_DECLARE_METATYPE(UnitEntryForm)

namespace {

// A form with the unit edit, a second edit to move to, and a check list.
struct UnitForm {
    // The dialog is declared first because members are built in declaration order, and the three
    // edits below take it as their parent and are destroyed with it.
    QDialog dialog;
    QLineEdit *unit = new QLineEdit(&dialog);
    QLineEdit *other = new QLineEdit(&dialog);
    QListWidget *list = new QListWidget(&dialog);
    UnitCodeEdit *entry;

    explicit UnitForm(UnitEntryForm form)
    {
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(unit);
        layout->addWidget(other);
        layout->addWidget(list);
        // Only the Notice form gets the check list. The other forms get nullptr, so their list
        // stays empty, which is what levelAndChildren expects for them.
        entry = new UnitCodeEdit(unit, unitCodeEntry(form), form == UnitEntryForm::Notice ? list : nullptr);
        dialog.show();
        dialog.activateWindow();
        // Waits for activation because focus and key events only reach the unit edit once the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        unit->setFocus();
    }
    void type(const QString &text)
    {
        // Each character becomes its own key click that carries only text, so non-Latin characters
        // such as 局 arrive exactly as typed.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, unit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
};

} // namespace

class TestUnitEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void unknownCodeKeepsTheFocus();
    void confirmedCodeShowsItsName();
    void anotherKeyLooksTheNameUp();
    void levelAndChildren_data();
    void levelAndChildren();
};

void TestUnitEntry::init()
{
    // unitCodeEntry(f) is assigned to, so it returns stored state that outlives a test; each form
    // is reset here.
    for (UnitEntryForm f :
         {UnitEntryForm::Editor, UnitEntryForm::Report, UnitEntryForm::Report2, UnitEntryForm::Notice})
        unitCodeEntry(f) = UnitCodeEntry(f);
    CurGrxx.z_gzdw.clear();
    // levelAndChildren expects the fourth value to act as the parent code: 1101000000000000 has
    // two rows under it, 北岭大学 and 河西学院. The 0000000000000000 row has an empty fourth value, so it
    // is not its own child.
    codeGZDW.assign({
        {"0000000000000000", "", "全省所有单位", "", 7},
        {"1101000000000000", "", "省教育厅", "", 1},
        {"1101100100000000", "", "北岭大学", "1101000000000000", 2},
        {"1101100200000000", "", "河西学院", "1101000000000000", 2},
        {"1101100220010000", "", "文学院", "1101100200000000", 3},
        {"2101000000000000", "", "北岭市", "0000000000000000", 1},
    });
}

void TestUnitEntry::unknownCodeKeepsTheFocus()
{
    test::TestUi ui;
    UnitForm form(UnitEntryForm::Editor);
    // This code has no row in codeGZDW.
    form.type(QStringLiteral("1101999900000000"));
    QTest::keyClick(form.unit, Qt::Key_Return);
    QCOMPARE(ui.last().text,
             QStringLiteral("以下情况导致输入错误:\n1、代码库中没有您输入的单位代码！\n"
                            "2、您输入的工作单位编码有误！\n请速和相关单位联系更新代码或检查后重新输入！"));
    QCOMPARE(ui.last().caption, QStringLiteral("错误"));
    QCOMPARE(ui.last().icon, MsgIcon::Error);
    // A failed lookup leaves the unit unconfirmed.
    QVERIFY(!form.entry->entry().UnitConfirmed);

    // Leaving the edit tells it again and brings the focus back; so does an
    // empty edit.
    for (const QString &text : {QStringLiteral("1101999900000000"), QString()}) {
        form.unit->setText(text);
        ui.clear();
        // Tab-reason focus-out runs the lookup again. For both the unknown code and the empty text
        // it gives exactly one message.
        form.other->setFocus(Qt::TabFocusReason);
        QCOMPARE(ui.messages().size(), 1);
        // Handing focus back to the unit edit only happens once events run, so they are processed
        // before focus is checked.
        QCoreApplication::processEvents();
        QVERIFY(form.unit->hasFocus());
    }
    // Nothing was confirmed, so the global unit code stays empty.
    QVERIFY(CurGrxx.z_gzdw.isEmpty());
}

void TestUnitEntry::confirmedCodeShowsItsName()
{
    test::TestUi ui;
    UnitForm form(UnitEntryForm::Editor);
    form.type(QStringLiteral("1101100100000000"));
    // Answering No keeps the typed code in the edit and stores nothing.
    ui.queueAnswer(MsgAnswer::No);
    QTest::keyClick(form.unit, Qt::Key_Return);
    QCOMPARE(ui.last().text, QStringLiteral("您选择的单位是“北岭大学”，是否正确？"));
    QCOMPARE(ui.last().caption, QStringLiteral("选择"));
    QCOMPARE(ui.last().buttons, MsgButtons::YesNo);
    QCOMPARE(form.unit->text(), QStringLiteral("1101100100000000"));
    QVERIFY(CurGrxx.z_gzdw.isEmpty());

    // Leaving the edit asks the question again. Yes replaces the code with the unit name, stores
    // the code in CurGrxx.z_gzdw and sets UnitConfirmed.
    ui.queueAnswer(MsgAnswer::Yes);
    form.other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(form.other->hasFocus());
    QCOMPARE(form.unit->text(), QStringLiteral("北岭大学"));
    QCOMPARE(CurGrxx.z_gzdw, QStringLiteral("1101100100000000"));
    QVERIFY(form.entry->entry().UnitConfirmed);

    // A confirmed unit is not looked up again.
    ui.clear();
    // Once a unit is confirmed, neither Return nor leaving the edit shows any message.
    form.unit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.unit, Qt::Key_Return);
    form.other->setFocus(Qt::TabFocusReason);
    QVERIFY(ui.messages().isEmpty());
    // Each form keeps its own state.
    QVERIFY(!unitCodeEntry(UnitEntryForm::Report).UnitConfirmed);
}

void TestUnitEntry::anotherKeyLooksTheNameUp()
{
    test::TestUi ui;
    UnitForm form(UnitEntryForm::Editor);
    form.type(QStringLiteral("1101000000000000"));
    ui.queueAnswer(MsgAnswer::Yes);
    QTest::keyClick(form.unit, Qt::Key_Return);
    QCOMPARE(form.unit->text(), QStringLiteral("省教育厅"));
    // End carries no text, so it does not clear the confirmation.
    QTest::keyClick(form.unit, Qt::Key_End);
    QVERIFY(form.entry->entry().UnitConfirmed); // no character typed
    // Any typed character clears the confirmation. The edit now reads 省教育厅局, which is no code, so
    // Return reports an error.
    form.type(QStringLiteral("局"));
    QVERIFY(!form.entry->entry().UnitConfirmed);
    ui.clear();
    QTest::keyClick(form.unit, Qt::Key_Return);
    QCOMPARE(ui.messages().size(), 1);
    QCOMPARE(ui.last().caption, QStringLiteral("错误"));
    // A failed lookup does not clear the unit code stored by the earlier confirmation.
    QCOMPARE(CurGrxx.z_gzdw, QStringLiteral("1101000000000000"));
}

void TestUnitEntry::levelAndChildren_data()
{
    QTest::addColumn<UnitEntryForm>("form");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("children");
    QTest::newRow("report, all units") << UnitEntryForm::Report << "0000000000000000" << 0 << QStringList{};
    QTest::newRow("report 2, all units") << UnitEntryForm::Report2 << "0000000000000000" << 0 << QStringList{};
    QTest::newRow("report, a unit") << UnitEntryForm::Report << "1101100200000000" << 2 << QStringList{};
    // Report forms give level 0 for the all-units code, and no children even for 1101100200000000,
    // which has 文学院 under it. Notice takes the row level (7) and the rows under the code.
    QTest::newRow("notice, all units") << UnitEntryForm::Notice << "0000000000000000" << 7 << QStringList{"北岭市"};
    QTest::newRow("notice, a unit") << UnitEntryForm::Notice << "1101000000000000" << 1
                                    << QStringList{"北岭大学", "河西学院"};
}

void TestUnitEntry::levelAndChildren()
{
    QFETCH(UnitEntryForm, form);
    QFETCH(QString, code);
    QFETCH(int, level);
    QFETCH(QStringList, children);
    test::TestUi ui;
    UnitForm f(form);
    UnitCodeEntry &state = f.entry->entry();
    // Preset so the No path can be shown to leave the level alone.
    state.EnteredUnitLevel = 3;

    // No: the code is noted, nothing else changes.
    f.type(code);
    ui.queueAnswer(MsgAnswer::No);
    QTest::keyClick(f.unit, Qt::Key_Return);
    // Even when the answer is No, the entered code is recorded.
    QCOMPARE(state.EnteredUnitCode, code);
    QCOMPARE(state.EnteredUnitLevel, 3);

    ui.queueAnswer(MsgAnswer::Yes);
    QTest::keyClick(f.unit, Qt::Key_Return);
    QCOMPARE(state.EnteredUnitLevel, level);
    QCOMPARE(CurGrxx.z_gzdw, code);
    QCOMPARE(state.ChildUnitNames, children);
    QCOMPARE(state.ChildUnitCodes.size(), children.size());
    // List rows follow ChildUnitNames in order and all start unchecked.
    QCOMPARE(f.list->count(), static_cast<int>(children.size()));
    for (int i = 0; i < f.list->count(); ++i) {
        QCOMPARE(f.list->item(i)->text(), children.at(i));
        QCOMPARE(f.list->item(i)->checkState(), Qt::Unchecked);
        // Each child code maps back through indexOfCode to the row with the same name, so codes
        // and names are parallel lists.
        QCOMPARE(codeGZDW.at(codeGZDW.indexOfCode(state.ChildUnitCodes.at(i))).mc, children.at(i));
    }
}

// The moc include after it is needed because this Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(TestUnitEntry)
#include "tst_unitentry.moc"
