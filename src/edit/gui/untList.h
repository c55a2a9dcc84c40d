#pragma once

#include "app/gui/TaggedDialog.h"
#include "data/CodeCache.h"
#include "edit/PickKinds.h"

#include <QElapsedTimer>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvam {

// The code picker: offers one code table, chosen by the pick kind in its tag,
// as a flat list or as a tree of which only leaves answer. The answer goes
// into SelectedName and SelectedCode (and, for some kinds, into CurGrxx or a
// multi-pick queue); Cancel leaves everything as it was.
class TfrmSelection : public TaggedDialog {
    Q_OBJECT
public:
    explicit TfrmSelection(QWidget *parent = nullptr);

    void FormShow();
    void InitList(const TCodeArray &rows);
    void InitTree(const TCodeArray &rows);
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Selects the first list row whose pinyin initials begin with what was
    // typed.
    void findByInitials(const QString &letters);

    QTreeWidget *m_lvCode;
    QTreeWidget *m_tvCode;
    QPushButton *m_btnOK;
    QPushButton *m_btnCancel;
    const TCodeArray *m_treeRows = nullptr;
    QString m_typed;
    QElapsedTimer m_typing;
};

// Opens the picker for kind at screenPos, modally, and destroys it when it
// closes (ShowModalAt with the kind as the picker's tag).
void showPicker(const QPoint &screenPos, PickKind kind, QWidget *parent = nullptr);

} // namespace kvam
