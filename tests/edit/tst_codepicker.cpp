/*
 * Drives the code picker opened by showPicker and checks what each kind of pick writes back. List
 * kinds show the flat view lvCode; tree kinds show the tree view tvCode, built from parent codes
 * and levels. Every answer arrives through globals: SelectedName and SelectedCode for any pick,
 * one CurGrxx field per tree kind, and the PickedZYJSZG and PickedCSZY queues. init clears all of
 * them and reloads the code tables before each test, so a test's checks see only its own picks.
 * The picker is modal, so each test hands its actions to test::driveModal, which runs them while
 * the dialog is up.
 */
#include "app/gui/FormRoutines.h"
#include "app/untGlobal.h"
#include "data/CodeCache.h"
#include "edit/PersonRecord.h"
#include "edit/PickKinds.h"
#include "edit/gui/CodedEdit.h"
#include "edit/gui/untList.h"
#include "support/ModalDriver.h"
#include "support/TestUi.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kvam;

class TestCodePicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void listKinds_data();
    void listKinds();
    void treeKindsWriteTheirCode_data();
    void treeKindsWriteTheirCode();
    void treeHasFourLevelsAndOnlyLeavesAnswer();
    void eleventhQualificationIsDropped();
    void cancelLeavesEverythingUnchanged();
    void codedEditKeys();
    void listKeys();
    void selectedRowStandsOut();
};

// The picker keeps both views; the object name picks lvCode, the list, or tvCode, the tree.
static QTreeWidget *view(QDialog *d, const char *name)
{
    return d->findChild<QTreeWidget *>(QString::fromLatin1(name));
}
// Needs a btnOK child; with none, the null pointer is dereferenced.
static void clickOk(QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("btnOK"))->click(); }

// Opens the picker for kind and drives it.
static bool pick(int kind, const std::function<void(QDialog *)> &drive)
{
    // showPicker blocks while the picker is modal, so drive runs on the dialog from inside
    // driveModal. The result is driveModal's and is false when no modal dialog came up.
    return test::driveModal([kind]() { showPicker(QPoint(100, 100), static_cast<PickKind>(kind)); }, drive);
}

// A widget double-click in QTest carries no press; the view wants one first.
static void doubleClick(QTreeWidget *view, QTreeWidgetItem *item)
{
    // visualItemRect is in viewport coordinates, so both clicks go to the viewport, not to the
    // view itself.
    const QPoint at = view->visualItemRect(item).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

static QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void TestCodePicker::init()
{
    // Resetting the record and the two queues makes each written-field check in
    // treeKindsWriteTheirCode see only the current pick.
    CurGrxx = TGrxx{};
    SelectedName.clear();
    SelectedCode.clear();
    clearSlots(PickedZYJSZG);
    clearSlots(PickedCSZY);
    // Each entry is code, short code, name, parent code and level. Both entries are level 1 with
    // no parent, so every list kind shows the same two rows.
    const QList<TCodeStructure> flat = {{"1", "HZ", "汉族", "", 1}, {"2", "MGZ", "蒙古族", "", 1}};
    // Every table a list kind reads gets the same two rows, so listKinds can check the same names
    // and codes for all ten kinds.
    for (TCodeArray *a :
         {&codeMZ, &codeZZMM, &codeZJLX, &codeXL, &codeXW, &codeDWXZ, &codeSBJB, &codeJSFS, &codeZCCJ, &codeZYJSXL})
        a->assign(flat);
    // The qualifications hang under series 01, and kind 10 writes that parent code into z_sbxl
    // along with the qualification.
    codeZYJSZG.assign({{"01", "GC", "工程技术人员", "", 1},
                       {"0101", "ZG", "正高级工程师", "01", 2},
                       {"0102", "GJ", "高级工程师", "01", 2}});
    // Five levels, a root without children, an orphan, a child whose level
    // is not 2.
    const QList<TCodeStructure> tree = {
        {"01", "", "工程", "", 1},
        {"0101", "", "机械", "01", 2},
        {"010101", "", "设计", "0101", 3},
        {"01010101", "", "模具", "010101", 4},
        {"0101010101", "", "冲压", "01010101", 5},
        {"0102", "", "电气", "01", 0},
        {"02", "", "卫生", "", 1},
        {"9901", "", "孤儿", "99", 2},
    };
    // treeHasFourLevelsAndOnlyLeavesAnswer shows what is kept from this table: the fifth level is
    // not shown, the orphan 9901 is left out, and 0102, despite its level 0, still appears under
    // 01.
    codeCSZY.assign(tree);
    codeSXZY.assign(tree);
}

void TestCodePicker::listKinds_data()
{
    QTest::addColumn<int>("kind");
    // The row name is the kind's number.
    for (int kind : {1, 2, 3, 4, 5, 8, 21, 22, 23, 24})
        QTest::newRow(qPrintable(QString::number(kind))) << kind;
}

void TestCodePicker::listKinds()
{
    QFETCH(int, kind);
    QVERIFY(pick(kind, [](QDialog *d) {
        QTreeWidget *list = view(d, "lvCode");
        QVERIFY(list->isVisible());
        QVERIFY(!view(d, "tvCode")->isVisible());
        // List and tree kinds open at the same fixed size.
        QCOMPARE(d->size(), QSize(255, 306));
        QCOMPARE(list->topLevelItemCount(), 2);
        QTreeWidgetItem *item = list->topLevelItem(1);
        QCOMPARE(item->text(0), QStringLiteral("蒙古族"));
        QCOMPARE(item->text(1), QStringLiteral("2"));
        QCOMPARE(item->text(2), QStringLiteral("MGZ"));
        // Column 1 holds the code and column 2 the short code; only the name column is shown.
        QVERIFY(list->isColumnHidden(1) && list->isColumnHidden(2));
        // The picker opens with no row selected.
        QVERIFY(list->selectedItems().isEmpty());
        // Nothing chosen and nothing preset: the picker stays.
        clickOk(d);
        QVERIFY(d->isVisible());
        list->setCurrentItem(item);
        // Return answers with the current row and closes the picker.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!d->isVisible());
    }));
    QCOMPARE(SelectedName, QStringLiteral("蒙古族"));
    QCOMPARE(SelectedCode, QStringLiteral("2"));
    // A list kind fills only SelectedName and SelectedCode; the record and the queues stay empty.
    QVERIFY(CurGrxx.z_sbzg.isEmpty() && PickedZYJSZG[0].isEmpty());

    // Double-click answers as OK does.
    QVERIFY(pick(kind, [](QDialog *d) {
        QTreeWidget *list = view(d, "lvCode");
        doubleClick(list, list->topLevelItem(0));
        QVERIFY(!d->isVisible());
    }));
    QCOMPARE(SelectedCode, QStringLiteral("1"));
}

void TestCodePicker::treeKindsWriteTheirCode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("code");
    QTest::newRow("6 first subject") << 6 << "模具"
                                     << "01010101";
    QTest::newRow("9 field of work") << 9 << "电气"
                                     << "0102";
    QTest::newRow("10 qualification") << 10 << "高级工程师"
                                      << "0102";
    QTest::newRow("106 highest subject") << 106 << "卫生"
                                         << "02";
    QTest::newRow("109 speciality") << 109 << "模具"
                                    << "01010101";
    QTest::newRow("110 present qualification") << 110 << "正高级工程师"
                                               << "0101";
    QTest::newRow("1109 speciality queue") << 1109 << "电气"
                                           << "0102";
    QTest::newRow("1110 qualification queue") << 1110 << "高级工程师"
                                              << "0102";
}

void TestCodePicker::treeKindsWriteTheirCode()
{
    QFETCH(int, kind);
    QFETCH(QString, leaf);
    QFETCH(QString, code);
    QVERIFY(pick(kind, [&](QDialog *d) {
        QTreeWidget *tree = view(d, "tvCode");
        QVERIFY(tree->isVisible() && !view(d, "lvCode")->isVisible());
        QCOMPARE(d->size(), QSize(255, 306));
        // findNode searches every level, so a leaf deep in the tree is found by name alone.
        tree->setCurrentItem(findNode(tree, leaf));
        clickOk(d);
        QVERIFY(!d->isVisible());
    }));
    QCOMPARE(SelectedName, leaf);
    QCOMPARE(SelectedCode, code);
    // written and kinds run in parallel: entry i is the field that kind kinds[i] writes. For kind
    // 9 only z_cszy should hold 0102; the other seven stay empty because init cleared them.
    const QString written[] = {CurGrxx.z_first_sxzy, CurGrxx.z_cszy,   CurGrxx.z_sbzg, CurGrxx.z_last_sxzy,
                               CurGrxx.z_sbzy,       CurGrxx.z_xrjszg, PickedCSZY[0],  PickedZYJSZG[0]};
    const int kinds[] = {6, 9, 10, 106, 109, 110, 1109, 1110};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(written[i], kinds[i] == kind ? code : QString());
    // The qualification brings its series along.
    QCOMPARE(CurGrxx.z_sbxl, kind == 10 ? QStringLiteral("01") : QString());
}

void TestCodePicker::treeHasFourLevelsAndOnlyLeavesAnswer()
{
    QVERIFY(pick(9, [](QDialog *d) {
        QTreeWidget *tree = view(d, "tvCode");
        QCOMPARE(tree->topLevelItemCount(), 2);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("工程"));
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(1)->text(0), QStringLiteral("电气"));
        // The path 01, 0101, 010101 leads to 01010101 at level 4. Its level-5 child is not shown,
        // so the node has no children.
        QTreeWidgetItem *fourth = root->child(0)->child(0)->child(0);
        QCOMPARE(fourth->text(0), QStringLiteral("模具"));
        QCOMPARE(fourth->childCount(), 0);
        // The orphan's parent code 99 is in no entry, so the node is left out of the tree.
        QVERIFY(!findNode(tree, QStringLiteral("孤儿")));
        // The tree opens collapsed.
        QVERIFY(!root->isExpanded());

        // A node with children gives no answer, by OK or by double-click.
        tree->setCurrentItem(root->child(0));
        clickOk(d);
        QVERIFY(d->isVisible());
        tree->expandAll();
        // Double-clicking the root, which has children, must not answer either.
        doubleClick(tree, root);
        QVERIFY(d->isVisible());
        QVERIFY(SelectedName.isEmpty());
        tree->setCurrentItem(tree->topLevelItem(1));
        // Key_Enter answers just as Key_Return does in the list.
        QTest::keyClick(tree, Qt::Key_Enter);
        QVERIFY(!d->isVisible());
    }));
    QCOMPARE(SelectedCode, QStringLiteral("02"));
}

void TestCodePicker::eleventhQualificationIsDropped()
{
    // Ten picks of 0101 go into the queue of kind 1110, then one pick of 0102.
    for (int i = 0; i < 11; ++i) {
        const char *leaf = i < 10 ? "正高级工程师" : "高级工程师";
        QVERIFY(pick(1110, [leaf](QDialog *d) {
            QTreeWidget *tree = view(d, "tvCode");
            tree->setCurrentItem(findNode(tree, QString::fromUtf8(leaf)));
            clickOk(d);
        }));
    }
    // Every slot still holds 0101, so the eleventh pick was not queued, though SelectedCode below
    // still reports it.
    for (const QString &slot : PickedZYJSZG)
        QCOMPARE(slot, QStringLiteral("0101"));
    QCOMPARE(SelectedCode, QStringLiteral("0102"));
}

void TestCodePicker::cancelLeavesEverythingUnchanged()
{
    QDialog form;
    auto *edit = new QLineEdit(&form);
    // A coded edit opens the picker on a mouse click; driveModal triggers it below.
    attachCodedEdit(edit, PickKind::Qualification);
    edit->setText(QStringLiteral("正高级工程师"));
    CurGrxx.z_sbzg = QStringLiteral("0101");
    CurGrxx.z_sbxl = QStringLiteral("01");
    form.show();
    // Both ways of cancelling are tried: the Cancel button and closing the window.
    for (bool byFrame : {false, true}) {
        QVERIFY(test::driveModal([&]() { QTest::mouseClick(edit, Qt::LeftButton); },
                                 [&](QDialog *d) {
                                     QTreeWidget *tree = view(d, "tvCode");
                                     tree->setCurrentItem(findNode(tree, QStringLiteral("高级工程师")));
                                     // A node is made current before cancelling, so a cancel that
                                     // kept the choice would show in the edit or the record.
                                     if (byFrame)
                                         d->close();
                                     else
                                         d->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
                                 }));
        QCOMPARE(edit->text(), QStringLiteral("正高级工程师"));
        QCOMPARE(CurGrxx.z_sbzg, QStringLiteral("0101"));
        QCOMPARE(CurGrxx.z_sbxl, QStringLiteral("01"));
    }
    // OK without a choice closes: the edit already held a name.
    QVERIFY(test::driveModal([&]() { QTest::mouseClick(edit, Qt::LeftButton); },
                             [](QDialog *d) {
                                 clickOk(d);
                                 QVERIFY(!d->isVisible());
                             }));
    QCOMPARE(edit->text(), QStringLiteral("正高级工程师"));
}

void TestCodePicker::codedEditKeys()
{
    QDialog form;
    auto *layout = new QVBoxLayout(&form);
    auto *coded = new QLineEdit(&form);
    auto *next = new QLineEdit(&form);
    layout->addWidget(coded);
    layout->addWidget(next);
    attachCodedEdit(coded, PickKind::Nation);
    form.show();
    // The form must be active before the key events below reach the focused edit.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Text reaches a coded edit only through the picker.
    QVERIFY(coded->isReadOnly());

    // Enter on an empty edit opens the picker.
    coded->setFocus();
    QVERIFY(test::driveModal([&]() { QTest::keyClick(coded, Qt::Key_Return); },
                             [](QDialog *d) {
                                 view(d, "lvCode")->setCurrentItem(view(d, "lvCode")->topLevelItem(0));
                                 clickOk(d);
                             }));
    QCOMPARE(coded->text(), QStringLiteral("汉族"));

    // Enter on a filled edit moves on without opening anything.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    coded->setFocus();
    // A 200 ms wait with no modal dialog makes driveModal return false, showing that nothing
    // opened.
    QVERIFY(!test::driveModal([&]() { QTest::keyClick(coded, Qt::Key_Return); }, [](QDialog *) {}, 200));
    QVERIFY(next->hasFocus());

    // A typed letter opens the picker and never reaches the text.
    coded->setFocus();
    // The letter opens the picker instead of typing; after a cancel the text is unchanged.
    QVERIFY(test::driveModal([&]() { QTest::keyClick(coded, Qt::Key_A); },
                             [](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click(); }));
    QCOMPARE(coded->text(), QStringLiteral("汉族"));
}

void TestCodePicker::listKeys()
{
    // The short codes here drive the initial search in the checks below.
    codeMZ.assign({{"01", "HZ", "汉族", "", 1},
                   {"02", "MGZ", "蒙古族", "", 1},
                   {"03", "HUIZ", "回族", "", 1},
                   {"04", "ZZ", "藏族", "", 1},
                   {"05", "MZ", "苗族", "", 1}});
    // Empty unless exactly one row is selected.
    auto selected = [](QTreeWidget *list) {
        const QList<QTreeWidgetItem *> items = list->selectedItems();
        return items.size() == 1 ? items.first()->text(0) : QString();
    };
    QVERIFY(pick(1, [&](QDialog *d) {
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTreeWidget *list = view(d, "lvCode");
        // The first Down selects the first row, the next one the second.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(selected(list), QStringLiteral("汉族"));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(selected(list), QStringLiteral("蒙古族"));
        // Pinyin initials, in either case, go to the first row they begin.
        QTest::keyClicks(list, QStringLiteral("z"));
        QCOMPARE(selected(list), QStringLiteral("藏族"));
        // The wait is longer than the keyboard input interval, so the next keys start a new search
        // instead of extending the last one.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::keyClicks(list, QStringLiteral("Mz"));
        QCOMPARE(selected(list), QStringLiteral("苗族"));
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        // hu matches HUIZ; HZ does not start with hu.
        QTest::keyClicks(list, QStringLiteral("hu"));
        QCOMPARE(selected(list), QStringLiteral("回族"));
        // Initials that begin no row leave the selection alone.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::keyClicks(list, QStringLiteral("q"));
        QCOMPARE(selected(list), QStringLiteral("回族"));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!d->isVisible());
    }));
    QCOMPARE(SelectedCode, QStringLiteral("03"));
}

// The largest difference in brightness between the pixels of the selected
// row's name and the row's background.
static int rowContrast(QTreeWidget *list, QTreeWidgetItem *item)
{
    // The grab is in viewport coordinates, matching visualItemRect.
    const QImage shot = list->viewport()->grab().toImage();
    // The 2-pixel inset keeps the row's border out of the scan.
    const QRect row = list->visualItemRect(item).adjusted(2, 2, -2, -2);
    // The background is sampled near the right end of the row, at its middle, where the text
    // normally does not reach.
    const QColor background = shot.pixelColor(row.right() - 2, row.center().y());
    int contrast = 0;
    for (int x = row.left(); x < row.right(); ++x) {
        for (int y = row.top(); y < row.bottom(); ++y)
            contrast = std::max(contrast, std::abs(qGray(shot.pixel(x, y)) - qGray(background.rgb())));
    }
    return contrast;
}

void TestCodePicker::selectedRowStandsOut()
{
    QVERIFY(pick(1, [](QDialog *d) {
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTreeWidget *list = view(d, "lvCode");
        QTreeWidgetItem *plain = list->topLevelItem(0);
        QTreeWidgetItem *chosen = list->topLevelItem(1);
        list->setCurrentItem(chosen);
        QVERIFY(chosen->isSelected());
        // Its name is as easy to read as that of a row not selected, and
        // the row itself differs from that row.
        QVERIFY2(rowContrast(list, chosen) > 100, qPrintable(QString::number(rowContrast(list, chosen))));
        QVERIFY(rowContrast(list, plain) > 100);
        const QImage shot = list->viewport()->grab().toImage();
        // Both samples are taken at the same x near the right edge, on background only, so a
        // difference there comes from the selection colour.
        const int x = list->visualItemRect(chosen).right() - 4;
        QVERIFY(shot.pixelColor(x, list->visualItemRect(chosen).center().y())
                != shot.pixelColor(x, list->visualItemRect(plain).center().y()));
    }));
}

QTEST_MAIN(TestCodePicker)
#include "tst_codepicker.moc"
