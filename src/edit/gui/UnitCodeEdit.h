#pragma once

#include "edit/UnitCodeEntry.h"

#include <QObject>

class QAbstractButton;
class QLineEdit;
class QListWidget;

namespace kvam {

// Attaches the work-unit code entry to a form's edtGZDW: Enter, or leaving
// the edit, looks the typed code up, tells the user when it is unknown, asks
// to confirm a known one and then shows its name. The focus stays in the edit
// until a known code is confirmed. On the notice form the confirmed unit's
// direct children fill checkList, unticked.
class UnitCodeEdit : public QObject {
    Q_OBJECT
public:
    UnitCodeEdit(QLineEdit *edit, UnitCodeEntry &entry, QListWidget *checkList = nullptr);

    UnitCodeEntry &entry() { return m_entry; }

    // edtGZDWKeyPress with Enter; edtGZDWExit runs the same.
    void submit();

    // When a press on button takes the focus from the edit, the lookup
    // waits for that button's click to run it (submitPending): a question
    // shown while the mouse button is down would swallow the click.
    void deferToClickOf(QAbstractButton *button) { m_deferTo = button; }
    // Runs a lookup that waits; true when none waits or the unit is now
    // confirmed.
    bool submitPending();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepFocus();

    QLineEdit *m_edit;
    UnitCodeEntry &m_entry;
    QListWidget *m_checkList;
    QAbstractButton *m_deferTo = nullptr;
    bool m_busy = false;
    bool m_pending = false;
};

} // namespace kvam
