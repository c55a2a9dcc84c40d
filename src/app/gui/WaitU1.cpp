/*
 * A frameless, always-on-top modal wait window driven by a worker. setStatus fits the status line,
 * and a one-second timer either alternates pictures or shows the elapsed time while it creeps a
 * fake progress bar toward 95. Esc and T only flip flags that the next tick reads; Esc also clears
 * the shared ContinueFlag. Every close is refused until requestClose sets its flag; closeEvent
 * then stops the timer and fills the bar to 100 in visible steps before ending the dialog. A
 * request made before the window shows is carried out by FormShow once it is up.
 */
#include "app/gui/WaitU1.h"

#include "app/WaitAnimation.h"
#include "app/untGlobal.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace kvam {

namespace {

// The two pictures: a folder of papers being sorted, in two phases.
QPixmap wavePicture(bool odd)
{
    QPixmap pixmap(80, 80);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(odd ? QColor(32, 86, 168) : QColor(214, 158, 46));
    p.drawRoundedRect(QRectF(10, 22, 60, 46), 6, 6);
    p.setBrush(Qt::white);
    const qreal lift = odd ? 0 : 10;
    p.drawRect(QRectF(20, 12 + lift, 40, 30));
    p.setPen(QPen(odd ? QColor(32, 86, 168) : QColor(214, 158, 46), 2));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(25, 20 + lift + i * 7), QPointF(55, 20 + lift + i * 7));
    return pixmap;
}

// The status as the line can show it. A long text is shortened in the
// directories of the path it names (the import names its package), so
// that its beginning, the file's name and the count after it stay whole;
// a text without a path is shortened in its middle.
QString fittedStatus(const QString &text, const QFontMetrics &metrics, int width)
{
    // A text that fits is returned unchanged, which leaves setStatus's tooltip empty.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The path's last separator: a slash between two digits is a count.
    const auto isDigitAt = [&](qsizetype i) { return i >= 0 && i < text.size() && text.at(i).isDigit(); };
    const qsizetype first = text.indexOf(QLatin1Char('/'));
    qsizetype last = text.lastIndexOf(QLatin1Char('/'));
    // Slashes with digits on both sides are skipped. In "Importing d/e/f.zip 3/10" the slash of
    // 3/10 is passed over, so last lands before f.zip, head is "Importing d", and only "/e" may be
    // elided.
    while (last > first && isDigitAt(last - 1) && isDigitAt(last + 1))
        last = text.lastIndexOf(QLatin1Char('/'), last - 1);
    if (first >= 0 && last > first) {
        const QString head = text.left(first);
        const QString tail = text.mid(last);
        const int room = width - metrics.horizontalAdvance(head) - metrics.horizontalAdvance(tail);
        // Directories are elided only when more than a slash and an ellipsis fit between head and
        // tail; otherwise the whole text is elided in its middle.
        if (room > metrics.horizontalAdvance(QStringLiteral("/…")))
            return head + metrics.elidedText(text.mid(first, last - first), Qt::ElideMiddle, room) + tail;
    }
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

} // namespace

TWaitForm1::TWaitForm1(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_panel1(new QLabel(this)),
      m_label1(new QLabel(this)), m_progressBar1(new QProgressBar(this)), m_timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("WaitForm1"));
    setModal(true);
    // At start-up it is the only window: its closing must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(432, 183);
    setStyleSheet(QStringLiteral("#WaitForm1 { border: 1px solid #6b7f99; background: #f4f6f9; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    m_panel1->setObjectName(QStringLiteral("panel1"));
    m_panel1->setFixedHeight(49);
    m_panel1->setAlignment(Qt::AlignCenter);
    QFont bold = m_panel1->font();
    bold.setBold(true);
    m_panel1->setFont(bold);
    setStatus(QStringLiteral("操作正在执行..."));
    layout->addWidget(m_panel1);

    auto *middle = new QWidget(this);
    auto *grid = new QGridLayout(middle);
    grid->setContentsMargins(24, 0, 24, 0);
    for (int i = 0; i < 6; ++i) {
        m_images[i] = new QLabel(middle);
        m_images[i]->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        m_images[i]->setFixedSize(80, 80);
        // An even index gets the odd-phase picture. Each place thus pairs index 2·place (odd
        // phase) with 2·place+1 (other phase) in the same grid column, and showPictures makes
        // exactly one of the two visible.
        m_images[i]->setPixmap(wavePicture(i % 2 == 0));
        grid->addWidget(m_images[i], 0, i / 2, Qt::AlignCenter);
    }
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignCenter);
    QFont large = m_label1->font();
    large.setBold(true);
    large.setPixelSize(24);
    m_label1->setFont(large);
    m_label1->setStyleSheet(QStringLiteral("color: navy;"));
    m_label1->hide();
    // The label spans all three columns over the pictures; the timer shows it only while every
    // picture is hidden.
    grid->addWidget(m_label1, 0, 0, 1, 3, Qt::AlignCenter);
    layout->addWidget(middle, 1);

    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setFixedHeight(16);
    layout->addWidget(m_progressBar1);

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TWaitForm1::Timer1Timer);
    // Step 0's pattern shows the second picture of each place.
    showPictures(waitPicturesAt(0));
}

void TWaitForm1::showPictures(const WaitPictures &pattern)
{
    const bool odd[3] = {pattern.left, pattern.middle, pattern.right};
    for (int place = 0; place < 3; ++place) {
        m_images[place * 2]->setVisible(odd[place]);
        m_images[place * 2 + 1]->setVisible(!odd[place]);
    }
}

void TWaitForm1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TWaitForm1::FormShow()
{
    // Every showing restarts the animation, the clock and the bar.
    m_animStep = 0;
    m_startTime = QDateTime::currentDateTime();
    m_elapsedView = false;
    // ContinueFlag was set to 1 before the worker started: set here, it could
    // undo a stop the worker asked for before the window was up.
    m_pseudoProgress = 0;
    m_progressBar1->setValue(0);
    m_timer1->start();
    // A close requested before the window was up is carried out here. It is deferred to the event
    // loop so that close runs after this show event returns.
    if (m_closeRequested)
        QTimer::singleShot(0, this, [this]() { close(); });
}

QString TWaitForm1::elapsedText() const
{
    const qint64 seconds = m_startTime.isValid() ? m_startTime.secsTo(QDateTime::currentDateTime()) : 0;
    // The elapsed time wraps every 24 hours; for example, 90061 seconds shows as 01:01:01.
    return QTime(0, 0).addSecs(static_cast<int>(seconds % 86400)).toString(QStringLiteral("hh:mm:ss"));
}

void TWaitForm1::Timer1Timer()
{
    const bool elapsed = m_elapsedView;
    if (elapsed) {
        QFont font = m_label1->font();
        // ContinueFlag 0 means Esc was pressed: instead of the time, the label shows the leaving
        // message in a smaller point size.
        if (ContinueFlag == 0) {
            font.setPointSize(13);
            m_label1->setText(QStringLiteral("您已经取消操作，正在退出，请等待！"));
        } else {
            font.setPixelSize(24);
            m_label1->setText(elapsedText());
        }
        m_label1->setFont(font);
        m_label1->show();
        for (QLabel *image : m_images)
            image->hide();
    } else {
        m_label1->hide();
        // Step 9 becomes 1, so the pattern index keeps cycling through 0 to 7 without the counter
        // growing.
        if (m_animStep > 8)
            m_animStep %= 8;
        showPictures(waitPicturesAt(m_animStep % 8));
        ++m_animStep;
    }
    m_progressBar1->setToolTip(QStringLiteral("本次操作已经历时") + elapsedText() + QStringLiteral("(时:分:秒)"));
    // The bar shows the truncated fake value, which never reaches 100 by itself; only
    // FormCloseQuery fills it.
    m_pseudoProgress = nextPseudoProgress(m_pseudoProgress);
    m_progressBar1->setValue(static_cast<int>(m_pseudoProgress));
}

void TWaitForm1::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_T) {
        // T only flips the flag; the next timer tick switches the view.
        m_elapsedView = !m_elapsedView;
    } else if (event->key() == Qt::Key_Escape) {
        // Esc forces the elapsed view, so the next tick shows the leaving message, and sets the
        // shared flag to 0.
        m_elapsedView = true;
        ContinueFlag = 0;
    }
}

// Every key goes only to FormKeyDown, so QDialog's own key handling, such as Enter accepting, is
// never reached.
void TWaitForm1::keyPressEvent(QKeyEvent *event) { FormKeyDown(event); }

// Esc asks the worker to stop; it never closes the window by itself.
void TWaitForm1::reject() {}

void TWaitForm1::setStatus(const QString &text)
{
    m_status = text;
    // The line spans the window, less a little room at its ends.
    m_panel1->setText(fittedStatus(text, m_panel1->fontMetrics(), width() - 16));
    // The tooltip carries the full text only when the line had to shorten it.
    m_panel1->setToolTip(m_panel1->text() == text ? QString() : text);
}

QString TWaitForm1::status() const { return m_status; }

QString TWaitForm1::shownStatus() const { return m_panel1->text(); }

int TWaitForm1::progressPosition() const { return m_progressBar1->value(); }

void TWaitForm1::requestClose()
{
    m_closeRequested = true;
    // Before the window shows, only the flag is set; FormShow closes the window once it appears.
    if (isVisible())
        close();
}

void TWaitForm1::FormCloseQuery()
{
    // Steps from the bar's current value up to 100, one step per 10 ms, repainting directly
    // because no events are processed in this loop. From 40 that is 61 steps, about 0.6 s.
    for (int position = m_progressBar1->value(); position <= 100; ++position) {
        setStatus(QStringLiteral("操作已完成，正在更新系统信息..."));
        m_progressBar1->setValue(position);
        m_panel1->repaint();
        m_progressBar1->repaint();
        QThread::msleep(10);
    }
}

void TWaitForm1::closeEvent(QCloseEvent *event)
{
    // Any close that the worker did not request is ignored.
    if (!m_closeRequested) {
        event->ignore();
        return;
    }
    m_timer1->stop();
    FormCloseQuery();
    event->accept();
    // done ends the exec call in WaitWindowRunner::run, which then waits for the worker.
    done(QDialog::Accepted);
}

} // namespace kvam
