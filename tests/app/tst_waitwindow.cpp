/*
 * Tests the wait window that runInBackground shows while a job runs, and the progress dialog
 * behind ShowProgress. init installs a WaitWindowRunner as task runner, and cleanup puts the
 * previous one back. runBehindWaitWindow polls for the TWaitForm1 as active modal widget and runs
 * checks on it. Meanwhile the job waits on a semaphore that the checks release when they end.
 */
#include "app/WaitAnimation.h"
#include "app/gui/WaitU1.h"
#include "app/gui/WaitWindowRunner.h"
#include "app/gui/progress.h"
#include "app/untGlobal.h"
#include "platform/gui/QtUi.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

using namespace kvam;

class TestWaitWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void aWorkerThatEndsAtOnceStillEndsTheWait();
    void statusesArriveInOrder();
    void escapeOnlyAsksTheWorkerToStop();
    void pictureCycleAndElapsedView();
    void pseudoProgressFigures();
    void aWorkerAsksAQuestionWhileTheWindowIsUp();
    void showProgressSequence();
    void longStatusKeepsItsEnds_data();
    void longStatusKeepsItsEnds();

private:
    // Runs job behind the wait window; while it is up, during() runs on the form.
    void runBehindWaitWindow(const Job &job, const std::function<void(TWaitForm1 *)> &during);

    WaitWindowRunner m_runner;
    // The runner in place before init, restored by cleanup.
    TaskRunner *m_previous = nullptr;
};

void TestWaitWindow::init() { m_previous = setTaskRunner(&m_runner); }

void TestWaitWindow::cleanup() { setTaskRunner(m_previous); }

void TestWaitWindow::runBehindWaitWindow(const Job &job, const std::function<void(TWaitForm1 *)> &during)
{
    // The checks run from this 10 ms timer while runInBackground is under way, since the form
    // exists only then. The timer stops at the first find, so during runs once.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&]() {
        if (auto *form = qobject_cast<TWaitForm1 *>(QApplication::activeModalWidget())) {
            poll.stop();
            during(form);
        }
    });
    poll.start();
    runInBackground(job);
}

void TestWaitWindow::aWorkerThatEndsAtOnceStillEndsTheWait()
{
    // After three jobs that end at once, no modal window is left behind.
    for (int i = 0; i < 3; ++i)
        runInBackground([](TaskReporter &) {});
    QVERIFY(!QApplication::activeModalWidget());
}

void TestWaitWindow::statusesArriveInOrder()
{
    QSemaphore release;
    QString seen;
    runBehindWaitWindow(
        [&](TaskReporter &r) {
            // The form must end on the 500th of these statuses, so none is shown out of order
            // after it.
            for (int i = 1; i <= 500; ++i)
                r.setStatus(QStringLiteral("正在从文件a.ps中导入%1/500条个人信息;").arg(i));
            // The worker holds until the check has read the status, so the form is still up when
            // it is read.
            release.acquire();
        },
        [&](TWaitForm1 *form) {
            // The worker goes on whatever the check found.
            const auto releaseWorker = qScopeGuard([&]() { release.release(); });
            QTRY_COMPARE(form->status(), QStringLiteral("正在从文件a.ps中导入500/500条个人信息;"));
            seen = form->status();
        });
    QCOMPARE(seen, QStringLiteral("正在从文件a.ps中导入500/500条个人信息;"));
}

void TestWaitWindow::escapeOnlyAsksTheWorkerToStop()
{
    QSemaphore release;
    int flagSeenByWorker = -1;
    bool stillUp = false;
    QString label;
    runBehindWaitWindow(
        [&](TaskReporter &) {
            release.acquire();
            flagSeenByWorker = ContinueFlag;
        },
        [&](TWaitForm1 *form) {
            const auto releaseWorker = qScopeGuard([&]() { release.release(); });
            // Escape leaves the form shown but clears ContinueFlag, which the released worker
            // reads as 0; the next tick writes the cancel message to Label1.
            QTest::keyClick(form, Qt::Key_Escape);
            stillUp = form->isVisible();
            form->Timer1Timer();
            label = form->findChild<QLabel *>(QStringLiteral("Label1"))->text();
        });
    QVERIFY(stillUp);
    QCOMPARE(flagSeenByWorker, 0);
    QCOMPARE(label, QStringLiteral("您已经取消操作，正在退出，请等待！"));
}

void TestWaitWindow::pictureCycleAndElapsedView()
{
    // Step: left, middle, right (true = the odd picture of the place).
    const bool table[8][3] = {{0, 0, 0}, {1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}};
    // Steps 8 to 15 must repeat rows 0 to 7: the pictures cycle every 8 steps.
    for (int step = 0; step < 16; ++step) {
        const WaitPictures p = waitPicturesAt(step);
        QCOMPARE(QList<bool>({p.left, p.middle, p.right}),
                 QList<bool>({table[step % 8][0], table[step % 8][1], table[step % 8][2]}));
    }

    ContinueFlag = 1; // as a runner sets it before the window shows
    TWaitForm1 form;
    form.show();
    auto image = [&](int n) { return form.findChild<QLabel *>(QStringLiteral("Image%1").arg(n)); };
    auto *label = form.findChild<QLabel *>(QStringLiteral("Label1"));
    form.Timer1Timer(); // step 0: the even picture everywhere
    QVERIFY(!image(1)->isVisible() && image(2)->isVisible());
    form.Timer1Timer(); // step 1: the odd picture everywhere
    QVERIFY(image(1)->isVisible() && !image(2)->isVisible() && image(5)->isVisible());

    // T switches to the elapsed view: the next tick shows Label1 with a time holding a colon and
    // hides all six images. A second T switches back, and the tick after it is step 2.
    QTest::keyClick(&form, Qt::Key_T);
    form.Timer1Timer();
    QVERIFY(label->isVisible());
    QVERIFY(label->text().contains(QLatin1Char(':')));
    for (int n = 1; n <= 6; ++n)
        QVERIFY(!image(n)->isVisible());
    QTest::keyClick(&form, Qt::Key_T);
    form.Timer1Timer(); // step 2: even, odd, odd
    QVERIFY(!label->isVisible());
    QVERIFY(image(2)->isVisible() && image(3)->isVisible() && image(5)->isVisible());
    form.requestClose();
}

void TestWaitWindow::pseudoProgressFigures()
{
    // From 0, nextPseudoProgress reaches 19 after 100 ticks and 20 after 101, and after 20000 more
    // its whole part is 95.
    double p = 0;
    for (int tick = 1; tick <= 101; ++tick) {
        p = nextPseudoProgress(p);
        if (tick == 100)
            QCOMPARE(static_cast<int>(p), 19);
    }
    QCOMPARE(static_cast<int>(p), 20);
    for (int tick = 0; tick < 20000; ++tick)
        p = nextPseudoProgress(p);
    QCOMPARE(static_cast<int>(p), 95);

    // The form's ticks move its bar the same way, to 20 after 101 ticks; requestClose sets it to
    // 100 and hides the form.
    TWaitForm1 form;
    form.show();
    for (int tick = 0; tick < 101; ++tick)
        form.Timer1Timer();
    QCOMPARE(form.progressPosition(), 20);
    form.requestClose();
    QCOMPARE(form.progressPosition(), 100);
    QVERIFY(!form.isVisible());
}

void TestWaitWindow::aWorkerAsksAQuestionWhileTheWindowIsUp()
{
    // A real QtUi, so the worker's askYesNo shows a QMessageBox while the wait window is up. The
    // clicker finds the visible box among the top-level widgets and presses Yes, and the answer
    // must reach the worker.
    QtUi qtUi;
    Ui *previous = setUi(&qtUi);
    bool answer = false;
    QTimer clicker;
    clicker.setInterval(20);
    connect(&clicker, &QTimer::timeout, [&]() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                clicker.stop();
                box->button(QMessageBox::Yes)->click();
            }
        }
    });
    clicker.start();
    runInBackground([&](TaskReporter &) { answer = askYesNo(QStringLiteral("是否确认要退出程序")); });
    setUi(previous);
    QVERIFY(answer);
}

void TestWaitWindow::showProgressSequence()
{
    TfrmProgress dialog;
    ProgressDisplay *previous = setProgressDisplay(&dialog);
    // -1 hides the dialog and returns false; a percent shows it, with the text as title.
    QVERIFY(!ShowProgress(-1, QString())); // hidden: nothing happens
    QVERIFY(!dialog.isVisible());
    QVERIFY(!ShowProgress(10, QStringLiteral("正在导出全部剩余数据,请等待")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.percentText(), QStringLiteral("10%"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("正在导出全部剩余数据,请等待"));
    // Cancel hides the dialog. The next ShowProgress reports it by returning true and leaves the
    // dialog hidden; the call after that shows it again and returns false.
    dialog.Button1Click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(ShowProgress(40, QString()));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!ShowProgress(50, QString()));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.position(), 50);
    QVERIFY(!ShowProgress(-1, QString()));
    QVERIFY(!dialog.isVisible());
    // A Cancel during the last update of a finished loop is not carried into the next loop.
    dialog.Button1Click();
    QVERIFY(!ShowProgress(-1, QString()));
    QVERIFY(!ShowProgress(10, QString()));
    QVERIFY(dialog.isVisible());
    setProgressDisplay(previous);
}

void TestWaitWindow::longStatusKeepsItsEnds_data()
{
    // Three copies of a deep folder path make the status far wider than the form, so what is shown
    // is cut once in the middle.
    const QString deep = QStringLiteral("/home/clerk/下级单位报送/2024年/第三批/").repeated(3);
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("short") << "正在从文件/a/b.ps中导入1/2条个人信息;"
                           << "正在从文件/a/b.ps中导入1/2条个人信息;"
                           << "";
    QTest::newRow("long package path") << "正在从文件" + deep + "市人社局.ps中导入12/3456条个人信息;"
                                       << "正在从文件/home/"
                                       << "/市人社局.ps中导入12/3456条个人信息;";
    QTest::newRow("no path") << QStringLiteral("正在初始化程序").repeated(8) + QStringLiteral("结束")
                             << "正在初始化程序"
                             << "结束";
}

void TestWaitWindow::longStatusKeepsItsEnds()
{
    QFETCH(QString, status);
    QFETCH(QString, start);
    QFETCH(QString, end);
    TWaitForm1 form;
    form.setStatus(status);
    QCOMPARE(form.status(), status);
    const QString shown = form.shownStatus();
    QVERIFY2(shown.startsWith(start), qPrintable(shown));
    QVERIFY2(shown.endsWith(end), qPrintable(shown));
    // A cut status has one ellipsis and fits the form's width in panel1's font, while status()
    // keeps the whole text; a short one is shown as it is.
    QCOMPARE(shown.count(QStringLiteral("…")), end.isEmpty() ? 0 : 1);
    auto *line = form.findChild<QLabel *>(QStringLiteral("panel1"));
    QVERIFY(line->fontMetrics().horizontalAdvance(shown) <= form.width());
    QCOMPARE(shown == status, end.isEmpty());
}

QTEST_MAIN(TestWaitWindow)
#include "tst_waitwindow.moc"
