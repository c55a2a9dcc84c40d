/*
 * Watches a line edit's key and focus events and sends Enter, or a real departure of the focus,
 * into submit, which has the shared UnitCodeEntry look the typed code up and then talks to the
 * user. When the mouse moves the focus onto the deferred button, the lookup is only marked
 * pending, and submitPending runs it later. Until the entry is confirmed, keepFocus pulls the
 * focus back.
 */
#include "edit/gui/UnitCodeEdit.h"

#include "platform/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace kvam {

UnitCodeEdit::UnitCodeEdit(QLineEdit *edit, UnitCodeEntry &entry, QListWidget *checkList)
    : QObject(edit), m_edit(edit), m_entry(entry), m_checkList(checkList)
{
    // The object is a child of the edit, so it is destroyed with it.
    edit->installEventFilter(this);
}

bool UnitCodeEdit::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            submit();
            return true;
        }
        // Only keys that produce text, Tab and Backtab excluded, count as typing for the entry.
        if (!key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            m_entry.keyPressed();
        return false;
    }
    if (event->type() == QEvent::FocusIn)
        m_pending = false;
    if (event->type() == QEvent::FocusOut) {
        // Only a move to another control of the form counts as leaving the
        // edit, not a message box or another window coming up.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason && m_deferTo && QApplication::focusWidget() == m_deferTo)
            m_pending = true;
        else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && m_edit->isEnabled())
            submit();
    }
    return false;
}

void UnitCodeEdit::submit()
{
    // A message box or question runs its own event loop; while one is open, any Enter or focus
    // loss that reaches submit returns at once instead of starting a second lookup.
    if (m_busy)
        return;
    m_busy = true;
    const QString text = m_edit->text();
    const UnitCodeEntry::LookupResult result = m_entry.submit(text);
    if (result.lookup == UnitCodeEntry::Lookup::NotFound) {
        showMessage(UnitCodeEntry::notFoundMessage(), QStringLiteral("错误"), MsgIcon::Error);
        keepFocus();
    } else if (result.lookup == UnitCodeEntry::Lookup::Found) {
        if (askYesNo(UnitCodeEntry::confirmQuestion(result.name), QStringLiteral("选择"))) {
            // The typed code is confirmed before setText replaces it with the name.
            m_entry.confirm(text);
            m_edit->setText(result.name);
            if (m_checkList) {
                m_checkList->clear();
                for (const QString &name : m_entry.ChildUnitNames) {
                    auto *item = new QListWidgetItem(name, m_checkList);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                }
            }
        } else {
            keepFocus();
        }
    }
    m_busy = false;
}

bool UnitCodeEdit::submitPending()
{
    if (!m_pending)
        return true;
    m_pending = false;
    submit();
    return m_entry.UnitConfirmed;
}

void UnitCodeEdit::keepFocus()
{
    // Deferred: the focus may be on its way to another control right now.
    QTimer::singleShot(0, m_edit, [this]() {
        // Checked when the timer fires, so a confirmation made meanwhile leaves the focus where it
        // went.
        if (!m_entry.UnitConfirmed)
            m_edit->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace kvam
