/*
 * Drives the person editor dialog against a test server while a second connection saves the same
 * record behind it. test::driveModal runs an action that shows a modal dialog and hands that
 * dialog to a callback, and answers queued to test::TestUi decide the message boxes. A
 * two-applicant file with its code tables is pushed to the server, and editCurrentRecord opens
 * TfrmGrxx on the smallest number. The callback edits the name, lets the other clerk save, answers
 * the refusal with No twice and then Yes, and saves one more edit.
 */
#include "edit/PersonLoad.h"
#include "edit/PersonRecord.h"
#include "edit/PersonWriter.h"
#include "edit/gui/PersonEditing.h"
#include "edit/gui/untGrxx.h"
#include "edit/gui/untPersonInfoAddon.h"
#include "server/ServerConnection.h"
#include "server/ServerTransfer.h"
#include "support/CodeTables.h"
#include "support/ModalDriver.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"
#include "support/TestUi.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace kvam;

namespace {

const QString editorConnection = QStringLiteral("editor-clerk-a");
const QString otherConnection = QStringLiteral("editor-clerk-b");

// findChild gives null when no child has that name, and callers use the result at once.
QLineEdit *edit(QWidget *form, const char *name) { return form->findChild<QLineEdit *>(QString::fromLatin1(name)); }
QPushButton *button(QWidget *form, const char *name)
{
    return form->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Another clerk changes the name and saves.
bool otherClerkSaves(QSqlDatabase db, const QString &zjhm, const QString &name)
{
    TGrxx grxx;
    // key carries the number of the record saved over, as editMode 1 needs.
    QString key = zjhm;
    if (!loadPersonRecord(db, zjhm, grxx))
        return false;
    grxx.z_xm = name;
    return writePersonRecord(db, grxx, 1, key).outcome == PersonWrite::Written;
}

QString storedName(QSqlDatabase db, const QString &zjhm)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT z_xm FROM grjbxx00 WHERE z_zjhm = ?"));
    q.addBindValue(zjhm);
    // "(none)" when no row has the number or the query fails.
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(none)");
}

} // namespace

// The person editor on a server, when another clerk saved the record it
// shows: the clerk is asked whether to read it again.
class TestServerEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedSaveAsksToReload();
};

void TestServerEditor::refusedSaveAsksToReload()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir file(2);
    QVERIFY(file.isValid());
    QVERIFY(test::loadCodeTables(file.db()));
    // The smallest number is the record the editor opens.
    const QString zjhm = file.scalar(QStringLiteral("select min(z_zjhm) from grjbxx00")).toString();
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    QSqlDatabase db = server.open(editorConnection);
    QSqlDatabase other = server.open(otherConnection);
    Failure failure;
    QVERIFY2(pushToServer(file.databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));

    test::TestUi ui;
    TfrmPersonInfoAddon wizard;
    // The shared current record is reset before the editor runs.
    CurGrxx = TGrxx{};
    bool refresh = false;
    // The refusal message ends with this question about reading the record again.
    const QString question = QStringLiteral("\n\n是否重新读取该记录？");
    const bool shown = test::driveModal(
        [&]() { refresh = editCurrentRecord(nullptr, db, wizard, zjhm); },
        [&](QDialog *d) {
            auto *editor = qobject_cast<TfrmGrxx *>(d);
            QVERIFY(editor);
            // btnEdit first shows a further modal dialog, which is rejected. The name field still
            // becomes editable, as the checks below show.
            QVERIFY(test::driveModal([&]() { button(editor, "btnEdit")->click(); }, [](QDialog *w) { w->reject(); }));
            edit(editor, "edtXM")->setText(QStringLiteral("甲改的"));
            // The other clerk saves after the editor read the record, so the editor's version is
            // now stale.
            QVERIFY(otherClerkSaves(other, zjhm, QStringLiteral("乙改的")));

            // No: the clerk's values stay, and so does the refusal.
            for (int attempt = 0; attempt < 2; ++attempt) {
                ui.queueAnswer(MsgAnswer::No);
                button(editor, "btnSave")->click();
                QVERIFY2(ui.last().text.startsWith(QStringLiteral("记录已被")) && ui.last().text.endsWith(question),
                         qPrintable(ui.last().text));
                QCOMPARE(edit(editor, "edtXM")->text(), QStringLiteral("甲改的"));
                QVERIFY(edit(editor, "edtXM")->isEnabled());
                QVERIFY(button(editor, "btnSave")->isEnabled());
                QCOMPARE(storedName(other, zjhm), QStringLiteral("乙改的"));
            }
            // Yes: the stored record, which the clerk can then change.
            ui.queueAnswer(MsgAnswer::Yes);
            button(editor, "btnSave")->click();
            // Answering Yes reloads the record: the other clerk's name shows and the form is
            // read-only again.
            QCOMPARE(edit(editor, "edtXM")->text(), QStringLiteral("乙改的"));
            QVERIFY(!edit(editor, "edtXM")->isEnabled());
            QVERIFY(test::driveModal([&]() { button(editor, "btnEdit")->click(); }, [](QDialog *w) { w->reject(); }));
            edit(editor, "edtXM")->setText(QStringLiteral("甲再改"));
            // This save uses the reloaded version and goes through without a message.
            button(editor, "btnSave")->click();
        });
    QVERIFY(shown);
    // Three messages: two refusals answered No and one answered Yes. The last save shows none.
    QCOMPARE(ui.texts().size(), 3);
    QCOMPARE(storedName(other, zjhm), QStringLiteral("甲再改"));
    QVERIFY(refresh);
    // Handles are dropped before the connections are closed.
    db = {};
    other = {};
    ServerConnection::close(editorConnection);
    ServerConnection::close(otherConnection);
}

// QTEST_MAIN because the dialogs need a widget application.
QTEST_MAIN(TestServerEditor)
#include "tst_servereditor.moc"
