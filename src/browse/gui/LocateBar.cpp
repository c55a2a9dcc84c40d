/*
 * The locate bar: a line edit with next-match and close buttons that reports searches through find
 * and its closing through closed. The owner answers a search by calling setNotFound, and the red
 * label stays up until the user edits the text. It starts hidden; open shows it and readies the
 * text for overtyping.
 */
#include "browse/gui/LocateBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kvam {

LocateBar::LocateBar(QWidget *parent)
    : QWidget(parent), m_edtLocate(new QLineEdit(this)), m_lblNotFound(new QLabel(QStringLiteral("未找到"), this))
{
    setObjectName(QStringLiteral("pnlLocate"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *caption = new QLabel(QStringLiteral("定位："), this);
    m_edtLocate->setObjectName(QStringLiteral("edtLocate"));
    m_edtLocate->setPlaceholderText(QStringLiteral("身份证号或姓名"));
    m_edtLocate->setMaximumWidth(240);
    auto *next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setObjectName(QStringLiteral("btnLocateNext"));
    // Neither button may become a default that Enter would press; Enter in the edit is handled by
    // returnPressed instead.
    next->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnLocateClose"));
    close->setAutoDefault(false);
    m_lblNotFound->setObjectName(QStringLiteral("lblLocateNotFound"));
    QPalette red = m_lblNotFound->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_lblNotFound->setPalette(red);
    // The not-found label starts hidden and appears only after setNotFound(true).
    m_lblNotFound->hide();
    layout->addWidget(caption);
    layout->addWidget(m_edtLocate, 1);
    layout->addWidget(next);
    layout->addWidget(m_lblNotFound);
    layout->addStretch();
    layout->addWidget(close);

    auto findNext = [this]() { Q_EMIT find(m_edtLocate->text()); };
    connect(m_edtLocate, &QLineEdit::returnPressed, this, findNext);
    connect(next, &QPushButton::clicked, this, findNext);
    // textEdited fires only on the user's own changes, so setting the text in code leaves the
    // not-found label as it is.
    connect(m_edtLocate, &QLineEdit::textEdited, this, [this]() { setNotFound(false); });
    // Closing hides the bar before emitting closed, so a receiver already sees it hidden.
    connect(close, &QPushButton::clicked, this, [this]() {
        hide();
        Q_EMIT closed();
    });
    // Esc in the edit is caught by eventFilter, because QLineEdit has no signal for it.
    m_edtLocate->installEventFilter(this);
    hide();
}

void LocateBar::open()
{
    show();
    m_edtLocate->setFocus();
    m_edtLocate->selectAll();
}

void LocateBar::setNotFound(bool notFound) { m_lblNotFound->setVisible(notFound); }

QString LocateBar::text() const { return m_edtLocate->text(); }

bool LocateBar::eventFilter(QObject *watched, QEvent *event)
{
    // Esc is consumed here, so it does not also reach an enclosing window.
    if (watched == m_edtLocate && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        hide();
        Q_EMIT closed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kvam
