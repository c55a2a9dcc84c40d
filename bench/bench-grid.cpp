// The grid of the real main window, offscreen, on a large database: 查询全部
// ticked and 查询定制 clicked, timed until the grid has painted its first rows
// with their data and the status bar shows the count; then Ctrl+End, timed
// until the last row is painted with its data. Writes the spans "first" and
// "last" (wall and processor seconds) to the file $BENCH_SPANS, and prints
// the status bar's text, then the cells of the rows painted first and of the
// last row (a line "last" before it), as TSV.
// Usage: QT_QPA_PLATFORM=offscreen bench-grid PROGRAM_DIR
#include "app/gui/WaitWindowRunner.h"
#include "app/gui/progress.h"
#include "app/untGlobal.h"
#include "browse/gui/comquery.h"
#include "browse/gui/untMain.h"
#include "data/GrxxQueryModel.h"
#include "data/untDataM.h"
#include "edit/gui/untPersonInfoAddon.h"
#include "platform/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace kvam;

namespace {

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Times from start() to the end of the first paint of the grid's viewport at
// which ready() holds.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget *viewport) { viewport->installEventFilter(this); }

    void start(std::function<bool()> ready)
    {
        m_ready = std::move(ready);
        m_done = false;
        m_cpu = processorSeconds();
        m_wall.start();
    }
    bool done() const { return m_done; }
    double wall() const { return m_wallSeconds; }
    double cpu() const { return m_cpuSeconds; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_ready && !m_done && m_ready()) {
            m_ready = nullptr;
            // Runs once this paint is over.
            QTimer::singleShot(0, this, [this]() {
                m_wallSeconds = double(m_wall.nsecsElapsed()) / 1e9;
                m_cpuSeconds = processorSeconds() - m_cpu;
                m_done = true;
            });
        }
        return false;
    }

private:
    std::function<bool()> m_ready;
    bool m_done = false;
    QElapsedTimer m_wall;
    double m_cpu = 0;
    double m_wallSeconds = 0;
    double m_cpuSeconds = 0;
};

bool waitFor(const std::function<bool()> &condition, int seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The rows the viewport shows, at least partly.
std::pair<int, int> visibleRows(const QTableView *grid)
{
    const int rows = grid->model()->rowCount();
    const int first = grid->rowAt(0);
    const int last = grid->rowAt(grid->viewport()->height() - 1);
    return {first, last < 0 ? rows - 1 : last};
}

// Tabs and line breaks inside a cell as \t, \n and \r.
void printRow(const GrxxQueryModel *model, int row)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c) {
        cells << model->data(model->index(row, c))
                     .toString()
                     .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
                     .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                     .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    }
    std::printf("%s\n", cells.join(QLatin1Char('\t')).toUtf8().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-grid PROGRAM_DIR\n");
        return 2;
    }
    // As the program starts.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    ScriptedUi ui;
    ui.onUnexpected = [](const QString &what) {
        std::fprintf(stderr, "bench-grid: %s\n", qPrintable(what));
        std::exit(1);
    };
    setUi(&ui);
    WaitWindowRunner waitRunner;
    setTaskRunner(&waitRunner);
    TfrmMain frmMain(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/kvam"));
    TfrmProgress frmProgress;
    setProgressDisplay(&frmProgress);
    TDataM dataM;
    DataM = &dataM;
    LogError(dataM.DataModuleCreate());
    if (dataM.terminationRequested())
        return 1;
    TfrmQueryTj frmQueryTj(&frmMain);
    TfrmPersonInfoAddon frmPersonInfoAddon(&frmMain);
    frmMain.useForms(&frmQueryTj, &frmPersonInfoAddon);
    frmMain.show();
    if (!waitFor([&]() { return frmMain.windowHandle() && frmMain.windowHandle()->isExposed(); }, 30))
        return 1;
    // The window's first paints are over before the click.
    QElapsedTimer settle;
    settle.start();
    waitFor([&]() { return settle.elapsed() > 300; }, 1);

    QTableView *grid = frmMain.grid();
    GrxxQueryModel *model = dataM.qryGrxx();
    // A row is painted with its data once its identity number shows.
    auto shown = [&](int row) {
        const int column = model->columnIndex(QStringLiteral("z_zjhm"));
        return column >= 0 && model->data(model->index(row, column)).toString() == model->zjhm(row);
    };
    const auto *count = frmMain.findChild<QLabel *>(QStringLiteral("lblRecordCount"));
    PaintClock clock(grid->viewport());
    std::pair<int, int> painted{-1, -1};

    frmMain.findChild<QCheckBox *>(QStringLiteral("chkQueryAll"))->setChecked(true);
    clock.start([&]() {
        if (model->rowCount() == 0 || !count->text().contains(QStringLiteral("目前共有")))
            return false;
        const auto [first, last] = visibleRows(grid);
        for (int r = first; r <= last; ++r) {
            if (first < 0 || !shown(r))
                return false;
        }
        painted = {first, last};
        return true;
    });
    frmMain.findChild<QPushButton *>(QStringLiteral("btnQuery"))->click();
    if (!waitFor([&]() { return clock.done(); }, 600)) {
        std::fprintf(stderr, "bench-grid: the first rows were never painted\n");
        return 1;
    }
    const double firstWall = clock.wall();
    const double firstCpu = clock.cpu();

    const int lastRow = model->rowCount() - 1;
    clock.start([&]() {
        const int y = grid->rowViewportPosition(lastRow);
        return y >= 0 && y < grid->viewport()->height() && shown(lastRow);
    });
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(grid, &end);
    if (!waitFor([&]() { return clock.done(); }, 600)) {
        std::fprintf(stderr, "bench-grid: the last row was never painted\n");
        return 1;
    }

    if (QFile spans(qEnvironmentVariable("BENCH_SPANS")); spans.open(QIODevice::Append)) {
        spans.write(QStringLiteral("first %1 %2\nlast %3 %4\n")
                        .arg(firstWall, 0, 'f', 6)
                        .arg(firstCpu, 0, 'f', 6)
                        .arg(clock.wall(), 0, 'f', 6)
                        .arg(clock.cpu(), 0, 'f', 6)
                        .toUtf8());
    }
    std::printf("%s\n", count->text().trimmed().toUtf8().constData());
    for (int r = painted.first; r <= painted.second; ++r)
        printRow(model, r);
    std::printf("last\n");
    printRow(model, lastRow);
    // A message shown on the way (an error) fails the run.
    for (const QString &text : ui.texts())
        std::fprintf(stderr, "bench-grid: the program said: %s\n", qPrintable(text));
    return ui.messages().isEmpty() ? 0 : 1;
}
