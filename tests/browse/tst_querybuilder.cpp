/*
 * Drives the query-condition builder dialog through customiseQueryCondition, with test::driveModal
 * running the modal call while a handler acts on the open dialog. Each handler finds child widgets
 * by object name, fills the editing row through its field, operator and value editors, and commits
 * it with the connector box. It then checks the grid, the builder's rows(), editingRow(),
 * editorsShown() and tag(), and the lines written to QueryConFile. init re-creates the globals
 * under a temporary directory and seeds a small qualification code list. One builder is created on
 * the first init and reused, so each test also checks what a fresh showing must reset. TestUi
 * records messages, and last() gives the newest message's text and caption.
 */
#include "app/untGlobal.h"
#include "browse/gui/QueryDesign.h"
#include "browse/gui/comquery.h"
#include "data/CodeCache.h"
#include "platform/GbkText.h"
#include "support/DesktopPlacement.h"
#include "support/ModalDriver.h"
#include "support/TestUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kvam;

class TestQueryBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void confirmWritesTheConditionFile();
    void connectorAddsARowAndEscapeEditsRows();
    void failedBuildStaysOpen();
    void valuePickerCodeStaysWithTheRow();
    void cancelSelectsNothing();
    void typedConnectorAddsOneRow_data();
    void typedConnectorAddsOneRow();
    void tabMovesFromCellToCellAndRowToRow();
    void opensCentredAndResizes();

private:
    // Temporary directory whose path init hands to InitGlobals; it lives as long as the test
    // object, so every test function shares it.
    QTemporaryDir m_dir;
    // Created on the first init and kept for all later tests, so each test sees a builder that
    // earlier tests have already shown and closed.
    TfrmQueryTj *m_builder = nullptr;
};

// findChild searches the whole widget tree below the dialog, so the combo need not be a direct
// child.
static QComboBox *combo(QDialog *d, const char *name) { return d->findChild<QComboBox *>(QString::fromLatin1(name)); }

static void typeText(QWidget *w, const QString &text)
{
    // Sends each character as its own key event, with Key_unknown and the character as text, so
    // the line edit gets real typed input rather than a setText call.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Fills the editing row as the user would: field and operator from their
// lists, a typed value.
static void fillRow(QDialog *d, const char *field, const char *op, const QString &value)
{
    combo(d, "ComboBox_zdm")->setCurrentText(QString::fromUtf8(field));
    combo(d, "ComboBox_ysf")->setCurrentText(QString::fromUtf8(op));
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Edit_value1"));
    // Cleared first because the value editor is shared by all rows, and typing would otherwise
    // append to what the previous row left.
    edit->clear();
    typeText(edit, value);
}

static void chooseConnector(QDialog *d, const char *connector)
{
    QComboBox *lj = combo(d, "ComboBox_lj");
    lj->setCurrentText(QString::fromLatin1(connector));
    // Return in the combo's line edit is what the tests rely on to commit the editing row and open
    // a new one; setting the text alone commits nothing.
    QTest::keyClick(lj->lineEdit(), Qt::Key_Return);
}

// BitBtn1 confirms and builds the condition; BitBtn2, used by the other tests, closes the dialog
// without building.
static void confirm(QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click(); }

void TestQueryBuilder::init()
{
    // init runs before every test function, so the globals are re-initialised each time under the
    // same temporary directory.
    InitGlobals(m_dir.path() + QStringLiteral("/kvam"));
    // The value picker's codes: top-level 01 with children 0101 and 0102 at level 2, the fourth
    // column naming the parent. The picker tests select these children by index.
    codeZYJSZG.assign({{"01", "GC", "工程技术人员", "", 1},
                       {"0101", "ZG", "正高级工程师", "01", 2},
                       {"0102", "GJ", "高级工程师", "01", 2}});
    if (!m_builder)
        m_builder = new TfrmQueryTj;
}

void TestQueryBuilder::confirmWritesTheConditionFile()
{
    test::TestUi ui;
    // Stale content is written first so that, inside the dialog, the test can show the file was
    // removed when the builder opened.
    writeGbkLines(QueryConFile, {QStringLiteral("old")});
    bool refresh = false;
    QVERIFY(test::driveModal([&]() { refresh = customiseQueryCondition(*m_builder); },
                             [&](QDialog *d) {
                                 QVERIFY(!QFile::exists(QueryConFile));
                                 // The field list offers 11 fields; the three extra fields that
                                 // tst_querycondition adds are not among them.
                                 QCOMPARE(combo(d, "ComboBox_zdm")->count(), 11);
                                 // The connector box stays disabled until the row has a field and
                                 // an operator, as the check after fillRow shows.
                                 QVERIFY(!combo(d, "ComboBox_lj")->isEnabled());
                                 fillRow(d, "姓名", "LIKE", QStringLiteral("张"));
                                 QVERIFY(combo(d, "ComboBox_lj")->isEnabled());
                                 confirm(d);
                             }));
    QVERIFY(refresh);
    QCOMPARE(m_builder->tag(), 1);
    // Confirm returns true and sets tag to 1. The file wraps the condition in lines "(" and ")",
    // and LIKE turns the value 张 into the pattern %张% inside double quotes.
    QCOMPARE(readGbkLines(QueryConFile), (QStringList{"(", " (z_xm LIKE \"%张%\")", ")"}));
}

void TestQueryBuilder::connectorAddsARowAndEscapeEditsRows()
{
    test::TestUi ui;
    QVERIFY(test::driveModal([&]() { customiseQueryCondition(*m_builder); },
                             [&](QDialog *d) {
                                 auto *grid = d->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
                                 auto *notBox = d->findChild<QCheckBox *>(QStringLiteral("CheckBox_not"));
                                 // NOT is ticked before the row is committed, so the committed row
                                 // 0 carries NOT in its notCell.
                                 notBox->setChecked(true);
                                 fillRow(d, "姓名", "=", QStringLiteral("a"));
                                 chooseConnector(d, "OR");
                                 QCOMPARE(grid->rowCount(), 2);
                                 // Return on the connector committed row 0 with OR and appended
                                 // row 1, which became the editing row.
                                 QCOMPARE(m_builder->editingRow(), 1);
                                 QCOMPARE(m_builder->rows().at(0).notCell, QStringLiteral("NOT"));
                                 QCOMPARE(m_builder->rows().at(0).connector, QStringLiteral("OR"));

                                 // A connector needs a field and an operator first.
                                 chooseConnector(d, "AND");
                                 QCOMPARE(grid->rowCount(), 2);

                                 // Back on row 1 the tick is cleared again.
                                 grid->setCurrentCell(0, 1);
                                 QCOMPARE(m_builder->editingRow(), 0);
                                 // Selecting a cell of row 0 loads that row into the editors, so
                                 // the tick box shows its NOT again. Unticking and committing with
                                 // AND clears notCell, which is checked after moving back to row
                                 // 1.
                                 QVERIFY(notBox->isChecked());
                                 notBox->setChecked(false);
                                 chooseConnector(d, "AND");
                                 grid->setCurrentCell(1, 1);
                                 QVERIFY(m_builder->rows().at(0).notCell.isEmpty());

                                 // Two rows without an operator, then Escape: both go.
                                 fillRow(d, "证件号码", "", QStringLiteral("x"));
                                 chooseConnector(d, "AND"); // refused: no operator
                                 combo(d, "ComboBox_ysf")->setCurrentText(QStringLiteral("="));
                                 chooseConnector(d, "AND");
                                 fillRow(d, "证件号码", "", QStringLiteral("y"));
                                 // Row 1's operator cell (column 2) is emptied directly in the
                                 // grid. With row 2 also lacking an operator, two incomplete rows
                                 // now follow the complete row 0.
                                 grid->item(1, 2)->setText(QString());
                                 QCOMPARE(grid->rowCount(), 3);
                                 // Escape in an editor hides the editors and drops both rows that
                                 // lack an operator, leaving only row 0. The dialog itself stays
                                 // open.
                                 QTest::keyClick(combo(d, "ComboBox_zdm")->lineEdit(), Qt::Key_Escape);
                                 QVERIFY(d->isVisible());
                                 QVERIFY(!m_builder->editorsShown());
                                 QCOMPARE(grid->rowCount(), 1);

                                 // Escape in the grid deletes the current row; the last one stays.
                                 grid->setFocus();
                                 QTest::keyClick(grid, Qt::Key_Escape);
                                 QCOMPARE(grid->rowCount(), 1);
                                 // With one row left, Escape in the grid empties that row instead
                                 // of removing it, so the grid never has zero rows.
                                 QVERIFY(m_builder->rows().at(0).field.isEmpty());
                                 QVERIFY(d->isVisible());
                                 // Cancelling is the only way out here, since Escape does not
                                 // close the dialog.
                                 d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
                             }));
}

void TestQueryBuilder::failedBuildStaysOpen()
{
    test::TestUi ui;
    QVERIFY(test::driveModal([&]() { customiseQueryCondition(*m_builder); },
                             [&](QDialog *d) {
                                 fillRow(d, "姓名", "=", QStringLiteral("a"));
                                 combo(d, "ComboBox_lj")->setCurrentText(QString());
                                 chooseConnector(d, "AND");
                                 // 申报等级 is a whole-number field, so LIKE on it makes the build
                                 // fail at row 2.
                                 fillRow(d, "申报等级", "LIKE", QStringLiteral("中级"));
                                 confirm(d);
                                 QVERIFY(d->isVisible());
                                 QCOMPARE(m_builder->tag(), 0);
                                 // The message counts rows from 1 and names both the field and the
                                 // operator.
                                 QCOMPARE(ui.last().text,
                                          QStringLiteral("表中第 2 行字段\"申报等级\"为整型,不能用\"LIKE\"操作符"));
                                 QCOMPARE(ui.last().caption, QStringLiteral("错误提示"));
                                 // No file exists after the failure, because opening the builder
                                 // removed the old one and the failed build wrote nothing.
                                 QVERIFY(!QFile::exists(QueryConFile));
                                 QVERIFY(!m_builder->editorsShown());

                                 // Corrected, the build goes through and the empty connector shows AND.
                                 auto *grid = d->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
                                 // Fixed directly in the grid cells: column 4 is the connector and
                                 // column 2 the operator. The connector is emptied so the test can
                                 // show that a successful build writes AND back into the grid.
                                 grid->item(0, 4)->setText(QString());
                                 grid->item(1, 2)->setText(QStringLiteral("="));
                                 confirm(d);
                                 QVERIFY(!d->isVisible());
                                 QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("AND"));
                             }));
    QCOMPARE(m_builder->tag(), 1);
    QCOMPARE(readGbkLines(QueryConFile).at(1), QStringLiteral(" (z_xm = \"a\") AND "));
}

void TestQueryBuilder::valuePickerCodeStaysWithTheRow()
{
    test::TestUi ui;
    // Returns a handler for the nested picker dialog. It selects the given child of the first
    // top-level code in tvCode and presses OK; with the seeded list, child 0 is 0101 and child 1
    // is 0102.
    auto pickLeaf = [](int child) {
        return [child](QDialog *picker) {
            auto *tree = picker->findChild<QTreeWidget *>(QStringLiteral("tvCode"));
            tree->setCurrentItem(tree->topLevelItem(0)->child(child));
            picker->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        };
    };
    QVERIFY(test::driveModal(
        [&]() { customiseQueryCondition(*m_builder); },
        [&](QDialog *d) {
            // The first row is picked twice: the second pick is what it shows and means.
            fillRow(d, "申报资格", "=", QString());
            auto *value = d->findChild<QLineEdit *>(QStringLiteral("Edit_value1"));
            for (int child : {0, 1})
                QVERIFY(test::driveModal([&]() { QTest::mouseClick(value, Qt::LeftButton); }, pickLeaf(child)));
            QCOMPARE(value->text(), QStringLiteral("高级工程师"));
            QCOMPARE(PickedZYJSZG[0], QStringLiteral("0101"));
            // Each pick is appended to PickedZYJSZG in order, so both of row 0's picks are listed.
            // Yet the file below gives row 0 only its later code, 0102.
            QCOMPARE(PickedZYJSZG[1], QStringLiteral("0102"));
            chooseConnector(d, "OR");
            fillRow(d, "申报资格", "=", QString());
            QVERIFY(test::driveModal([&]() { QTest::mouseClick(value, Qt::LeftButton); }, pickLeaf(0)));
            chooseConnector(d, "OR");
            // Other fields take typed values: a click opens nothing.
            fillRow(d, "姓名", "=", QStringLiteral("b"));
            // For a 姓名 row no picker opens, so driveModal reports false.
            QVERIFY(!test::driveModal([&]() { QTest::mouseClick(value, Qt::LeftButton); }, [](QDialog *) {}, 200));
            confirm(d);
        }));
    // Each row keeps its own picked code: row 0 has 0102, row 1 has 0101, and row 2 keeps its
    // typed name.
    QCOMPARE(readGbkLines(QueryConFile),
             (QStringList{"(", " (z_sbzg = \"0102\") OR ", " (z_sbzg = \"0101\") OR ", " (z_xm = \"b\")", ")"}));
    // The next showing starts with empty queues.
    QVERIFY(test::driveModal([&]() { customiseQueryCondition(*m_builder); },
                             [&](QDialog *d) {
                                 // A new showing starts with empty pick queues and a single row,
                                 // even though the builder object is reused.
                                 QVERIFY(PickedZYJSZG[0].isEmpty() && PickedZYJSZG[1].isEmpty());
                                 QCOMPARE(m_builder->rows().size(), 1);
                                 d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
                             }));
}

void TestQueryBuilder::cancelSelectsNothing()
{
    test::TestUi ui;
    // Starts true so the check after the call shows that cancelling returned false.
    bool refresh = true;
    QVERIFY(test::driveModal([&]() { refresh = customiseQueryCondition(*m_builder); },
                             [&](QDialog *d) {
                                 fillRow(d, "姓名", "=", QStringLiteral("a"));
                                 // Neither Escape nor the window's own close ends the builder.
                                 QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("Edit_value1")),
                                                 Qt::Key_Escape);
                                 QTest::keyClick(d, Qt::Key_Escape);
                                 QVERIFY(d->isVisible());
                                 d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
                             }));
    QVERIFY(!refresh);
    QCOMPARE(m_builder->tag(), 0);
    QCOMPARE(readGbkLines(QueryConFile), QStringList{"1=0"});
}

// Runs the typed-connector test once for OR and once for AND.
void TestQueryBuilder::typedConnectorAddsOneRow_data()
{
    QTest::addColumn<QString>("connector");
    QTest::newRow("OR") << "OR";
    QTest::newRow("AND") << "AND";
}

void TestQueryBuilder::typedConnectorAddsOneRow()
{
    QFETCH(QString, connector);
    test::TestUi ui;
    QVERIFY(test::driveModal([&]() { customiseQueryCondition(*m_builder); },
                             [&](QDialog *d) {
                                 fillRow(d, "姓名", "=", QStringLiteral("a"));
                                 QLineEdit *lj = combo(d, "ComboBox_lj")->lineEdit();
                                 lj->setFocus();
                                 // The connector is typed key by key and then Return is pressed,
                                 // unlike chooseConnector, which sets the text. Exactly two rows
                                 // afterwards show that typing plus Return commits only once.
                                 QTest::keyClicks(lj, connector);
                                 QTest::keyClick(lj, Qt::Key_Return);
                                 const QList<QueryConditionRow> rows = m_builder->rows();
                                 QCOMPARE(rows.size(), 2);
                                 QCOMPARE(rows.at(0).field, QStringLiteral("姓名"));
                                 QCOMPARE(rows.at(0).connector, connector);
                                 QVERIFY(rows.at(1).field.isEmpty());
                                 QCOMPARE(m_builder->editingRow(), 1);
                                 QVERIFY(combo(d, "ComboBox_zdm")->currentText().isEmpty());
                                 // After the commit, the field and connector editors are cleared
                                 // for the new editing row.
                                 QVERIFY(combo(d, "ComboBox_lj")->currentText().isEmpty());
                                 d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
                             }));
}

// The editor that has the focus: a combo box stands for its line edit.
static QWidget *focused()
{
    QWidget *w = QApplication::focusWidget();
    // An editable combo box gives focus to its child line edit, so the parent combo is returned
    // for comparison with the cells array.
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

void TestQueryBuilder::tabMovesFromCellToCellAndRowToRow()
{
    test::TestUi ui;
    QVERIFY(test::driveModal([&]() { customiseQueryCondition(*m_builder); },
                             [&](QDialog *d) {
                                 d->activateWindow();
                                 // The window must be active for Tab key presses to move focus
                                 // between editors.
                                 QVERIFY(QTest::qWaitForWindowActive(d));
                                 fillRow(d, "姓名", "=", QStringLiteral("a"));
                                 chooseConnector(d, "AND");
                                 fillRow(d, "证件号码", "=", QStringLiteral("b"));
                                 auto *notBox = d->findChild<QCheckBox *>(QStringLiteral("CheckBox_not"));
                                 auto *value = d->findChild<QLineEdit *>(QStringLiteral("Edit_value1"));
                                 // The row's editors in tab order, matching grid columns 0 to 4.
                                 QWidget *cells[] = {notBox, combo(d, "ComboBox_zdm"), combo(d, "ComboBox_ysf"), value,
                                                     combo(d, "ComboBox_lj")};
                                 auto *grid = d->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
                                 grid->setCurrentCell(0, 1);
                                 QCOMPARE(m_builder->editingRow(), 0);
                                 notBox->setFocus();
                                 // Tab from each editor moves to the next, starting at the NOT
                                 // box, which the loop takes as cells[0].
                                 for (int i = 1; i < 5; ++i) {
                                     QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                                     QCOMPARE(focused(), cells[i]);
                                 }
                                 // From the last cell to the next row, its texts kept.
                                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                                 QCOMPARE(m_builder->editingRow(), 1);
                                 QCOMPARE(combo(d, "ComboBox_zdm")->currentText(), QStringLiteral("证件号码"));
                                 QCOMPARE(m_builder->rows().at(0).connector, QStringLiteral("AND"));
                                 // And back: Shift+Tab before the first cell goes to the row above.
                                 notBox->setFocus();
                                 QTest::keyClick(notBox, Qt::Key_Backtab);
                                 QCOMPARE(m_builder->editingRow(), 0);
                                 // Backtab from the NOT box on row 1 moves to row 0 and lands on
                                 // its last editor, the connector. Row 0's value "a" is loaded
                                 // back into the shared value editor.
                                 QCOMPARE(focused(), cells[4]);
                                 QCOMPARE(value->text(), QStringLiteral("a"));
                                 d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
                             }));
}

void TestQueryBuilder::opensCentredAndResizes()
{
    test::TestUi ui;
    // The main window, away from the middle of the desktop.
    QWidget main;
    // The parent window sits near the top-left corner, so a dialog centred on its parent would
    // fail the desktop-centre check.
    main.setGeometry(10, 10, 300, 200);
    main.show();
    TfrmQueryTj builder(&main);
    QVERIFY(test::driveModal([&]() { customiseQueryCondition(builder); },
                             [&](QDialog *d) {
                                 const QPoint offset = test::offsetFromDesktopCentre(d);
                                 // Up to 2 pixels off centre are allowed, with the x and y offsets
                                 // summed.
                                 QVERIFY2(offset.manhattanLength() <= 2,
                                          qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
                                 auto *grid = d->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
                                 const int rowsShown = grid->viewport()->height();
                                 d->resize(d->width(), d->height() + 200);
                                 // Equal to minimumHeight plus 200, so the dialog opened at its
                                 // minimum height.
                                 QCOMPARE(d->height(), builder.minimumHeight() + 200);
                                 // The grid absorbs all of the extra height, so it shows more
                                 // rows.
                                 QVERIFY(grid->viewport()->height() >= rowsShown + 200);
                                 d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
                             }));
}

QTEST_MAIN(TestQueryBuilder)
#include "tst_querybuilder.moc"
