#pragma once

#include "app/gui/TaggedDialog.h"
#include "edit/PersonEntry.h"

#include <QHash>
#include <QSqlDatabase>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace kvam {

class PhotoBox;
class TfrmPersonInfoAddon;
class UnitCodeEdit;
struct PersonField;

// The person editor: shows CurGrxx, lets the user change it (修改) or enter
// a new person (新增) with the application details in the wizard, and saves
// it (保存) through the connection it was given. The tag is 1 once a save
// reached the database. Its fields are those of personFields().
class TfrmGrxx : public TaggedDialog {
    Q_OBJECT
public:
    TfrmGrxx(QSqlDatabase db, TfrmPersonInfoAddon &wizard, QWidget *parent = nullptr);

    // 0 a new record (save inserts), 1 an existing one (save updates).
    quint8 EditMode = 0;
    // The identity number the record being edited is stored under.
    QString OldZjhm;

    void FormShow();
    void InitAllEdit(int fill);
    void SetEditComponentControlStauts(bool enabled);
    void btnAddNewClick();
    void btnEditClick();
    void btnSaveClick();
    void chkSameAsAboveClick();
    void imgGRZPDblClick();
    void imgZJZPDblClick();
    void edtZJHMExit();

    // What the controls show now.
    PersonEntry entry() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    // The control of a field and the widget that stands for it in the layout.
    std::pair<QWidget *, QWidget *> makeControl(const PersonField &field);
    template <class T>
    T *fieldControl(const char *name) const;
    void fillFields();
    void clearFields();
    void choosePhoto(PhotoBox *box, QByteArray &photo, bool &hasPhoto);
    void focusField(QWidget *control);
    // Shows the record as it is stored now, with its version.
    void reloadRecord();

    QSqlDatabase m_db;
    TfrmPersonInfoAddon &m_wizard;
    UnitCodeEdit *m_unitEntry = nullptr;

    // The controls of personFields(), in its order (for 性别 its group box).
    QList<QWidget *> m_controls;
    QHash<const QObject *, const PersonField *> m_fieldOf;
    QButtonGroup *m_xb = nullptr;
    QLineEdit *m_edtZJLX = nullptr, *m_edtZJHM = nullptr, *m_edtGZDW = nullptr;
    QDateEdit *m_mskCSRQ = nullptr;
    PhotoBox *m_imgGRZP = nullptr, *m_imgZJZP = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_btnAddNew, *m_btnSave, *m_btnEdit;
    QCheckBox *m_chkSameAsAbove;
};

} // namespace kvam
