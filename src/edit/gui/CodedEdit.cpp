/*
 * Turns a read-only QLineEdit into a coded field. An event filter sends typed characters, Enter
 * and left clicks to EditComponentKeyPress. That function opens the code picker below the field,
 * or moves on as Tab would. The chosen name is shown as the text, while its code is kept in a
 * dynamic property.
 */
#include "edit/gui/CodedEdit.h"

#include "app/untGlobal.h"
#include "edit/gui/untList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace kvam {

namespace {

const char *const codeProperty = "kvamCode";

class CodedEditFilter : public QObject {
public:
    CodedEditFilter(QLineEdit *edit, PickKind kind) : QObject(edit), m_edit(edit), m_kind(kind) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        // A disabled field lets every event through untouched.
        if (!m_edit->isEnabled())
            return false;
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                EditComponentKeyPress(m_edit, EnterKey, m_kind);
                return true;
            }
            // Only keys that type a character count; Tab keeps moving on.
            const QString text = key->text();
            if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return false;
            EditComponentKeyPress(m_edit, text.at(0).unicode(), m_kind);
            // The key is consumed, so it never reaches the field; only its first character is
            // passed on.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && m_edit->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            EditComponentKeyPress(m_edit, ClickKey, m_kind);
            // The click is not consumed, so the field still handles it.
            return false;
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    PickKind m_kind;
};

} // namespace

// The point just under the field's bottom-left corner: for a field 24 pixels high, local (0, 24)
// is mapped to global coordinates.
QPoint pickerPosition(const QWidget *requester) { return requester->mapToGlobal(QPoint(0, requester->height())); }

void EditComponentKeyPress(QLineEdit *edit, int key, PickKind kind)
{
    // SelectedName and SelectedCode start from the field's own values, so if they come back
    // unchanged the field is rewritten as it was.
    SelectedName = edit->text();
    SelectedCode = codeOf(edit);
    const QPoint position = pickerPosition(edit);
    if (key == EnterKey && !edit->text().isEmpty()) {
        // As the Tab key would.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(edit->window(), &tab);
    } else {
        showPicker(position, kind, edit->window());
    }
    setCodedText(edit, SelectedName, SelectedCode);
}

void attachCodedEdit(QLineEdit *edit, PickKind kind)
{
    edit->setReadOnly(true);
    edit->installEventFilter(new CodedEditFilter(edit, kind));
}

void setCodedText(QLineEdit *edit, const QString &name, const QString &code)
{
    edit->setText(name);
    edit->setProperty(codeProperty, code);
}

QString codeOf(const QLineEdit *edit) { return edit->property(codeProperty).toString(); }

} // namespace kvam
