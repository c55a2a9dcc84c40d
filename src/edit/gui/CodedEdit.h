#pragma once

#include "edit/PickKinds.h"

#include <QObject>
#include <QPoint>

class QLineEdit;

namespace kvam {

// The key code of Enter as the coded edits see it; a click passes any other.
constexpr int EnterKey = 13;
constexpr int ClickKey = 0;

// Where the code picker opens for a requesting control: just below it.
QPoint pickerPosition(const QWidget *requester);

// The key and click handling of a coded edit: Enter on a filled edit moves
// the focus on; anything else opens the picker for kind with the edit's text
// preset as SelectedName and puts SelectedName back into the edit.
void EditComponentKeyPress(QLineEdit *edit, int key, PickKind kind);

// Makes edit a read-only coded edit of the given pick kind: its typed
// characters and clicks go to EditComponentKeyPress.
void attachCodedEdit(QLineEdit *edit, PickKind kind);

// A coded edit keeps the code that came with its name (picked, or read from
// the record), since several codes of a table can share one name.
void setCodedText(QLineEdit *edit, const QString &name, const QString &code);
QString codeOf(const QLineEdit *edit);

} // namespace kvam
