/*
 * Builds and drives the person editor dialog. Each entry of personFields() gets one control from
 * makeControl, kept in m_controls at the same index, so fillFields, clearFields, entry and
 * chkSameAsAboveClick walk the table and the list in step; m_fieldOf maps a control back to its
 * field for the event filter. FormShow shows CurGrxx read-only; 新增 and 修改 unlock the controls and
 * run the wizard modally. 保存 hands entry() with EditMode and OldZjhm to savePersonRecord and acts
 * on its check and write outcome. FormShow sets the tag to 0, and the save and reload paths set it
 * to 1.
 */
#include "edit/gui/untGrxx.h"

#include "app/ProgramDate.h"
#include "app/untGlobal.h"
#include "data/untDataM.h"
#include "edit/PersonFields.h"
#include "edit/PersonLoad.h"
#include "edit/PersonSave.h"
#include "edit/PhotoImage.h"
#include "edit/UnitCodeEntry.h"
#include "edit/gui/CodedEdit.h"
#include "edit/gui/MonthYearPicker.h"
#include "edit/gui/PhotoBox.h"
#include "edit/gui/UnitCodeEdit.h"
#include "edit/gui/untPersonInfoAddon.h"
#include "platform/Ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <optional>

namespace kvam {

namespace {

// Rows of label and control pairs, two pairs to a row.
class FieldGrid {
public:
    // Columns 1 and 3 hold the controls and take all extra width; columns 0 and 2 hold the labels.
    explicit FieldGrid(QGridLayout *grid) : m_grid(grid)
    {
        m_grid->setColumnStretch(1, 1);
        m_grid->setColumnStretch(3, 1);
    }
    // span counts label-control pairs: 1 takes half a row, 2 the whole row, with its control
    // stretched over columns 1 to 3. A pair that does not fit in what is left of the row starts a
    // new row. Example: after one narrow pair m_column is 1, so a wide pair (1 + 2 > 2) goes to
    // the next row at column 0 and leaves m_column at 2, which pushes the next pair down as well.
    void add(const QString &label, QWidget *control, int span = 1)
    {
        if (m_column + span > 2) {
            ++m_row;
            m_column = 0;
        }
        m_grid->addWidget(new QLabel(label), m_row, m_column * 2);
        m_grid->addWidget(control, m_row, m_column * 2 + 1, 1, span * 2 - 1);
        m_column += span;
    }

private:
    QGridLayout *m_grid;
    int m_row = 0;
    // Pairs already placed in m_row, from 0 to 2.
    int m_column = 0;
};

// True only for a focus loss to another control of this window, not to another window or a popup.
bool isLeavingFocus(QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// The characters a phone field takes besides digits: copy, backspace, paste, cut.
bool isPhoneCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == 3 || u == 8 || u == 22 || u == 24;
}

} // namespace

// The wizard is held by reference and must outlive the dialog. The whole form is built here, so
// every control exists before the first show.
TfrmGrxx::TfrmGrxx(QSqlDatabase db, TfrmPersonInfoAddon &wizard, QWidget *parent)
    : TaggedDialog(parent), m_db(db), m_wizard(wizard)
{
    setObjectName(QStringLiteral("frmGrxx"));
    setWindowTitle(QStringLiteral("个人信息编辑"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    buildForm();
}

// Returns the control that holds the value and the widget placed in the layout; only for MonthYear
// do they differ, since the date edit sits inside a panel. The five line-edit inputs share one
// QLineEdit kind, and only Coded gets the picker attached.
std::pair<QWidget *, QWidget *> TfrmGrxx::makeControl(const PersonField &field)
{
    const QString name = QString::fromLatin1(field.control);
    switch (field.input) {
    case FieldInput::Text:
    case FieldInput::TextNoSpace:
    case FieldInput::Digits:
    case FieldInput::Coded:
    case FieldInput::WorkUnit: {
        auto *edit = new QLineEdit;
        if (field.maxLength > 0)
            edit->setMaxLength(field.maxLength);
        if (field.input == FieldInput::Coded)
            attachCodedEdit(edit, field.pick);
        edit->setObjectName(name);
        return {edit, edit};
    }
    case FieldInput::Sex: {
        auto *box = new QGroupBox;
        m_xb = new QButtonGroup(this);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(4, 0, 4, 0);
        for (int i = 0; i < 2; ++i) {
            auto *button = new QRadioButton(i == 0 ? QStringLiteral("男") : QStringLiteral("女"));
            button->setObjectName(name + QStringLiteral("_%1").arg(i));
            // fillFields checks button stored value − 1, so a stored 1 checks 男 (id 0); entry()
            // reports the checked id itself.
            m_xb->addButton(button, i);
            layout->addWidget(button);
        }
        m_xb->button(0)->setChecked(true);
        box->setObjectName(name);
        return {box, box};
    }
    case FieldInput::Date: {
        auto *date = new QDateEdit;
        date->setDisplayFormat(ProgramDateFormat);
        date->setObjectName(name);
        return {date, date};
    }
    case FieldInput::MonthYear: {
        QFrame *panel = nullptr;
        // The panel name is "pnl" plus the control name after its first three characters, e.g.
        // mskCSRQ would give pnlCSRQ.
        QDateEdit *date = makeMonthYearPicker(this, name, QStringLiteral("pnl") + name.mid(3), &panel);
        return {date, panel};
    }
    case FieldInput::Memo: {
        auto *memo = new QPlainTextEdit;
        memo->setFixedHeight(60);
        // Tab moves on, as in every other field; it is never saved as text.
        memo->setTabChangesFocus(true);
        memo->setObjectName(name);
        return {memo, memo};
    }
    case FieldInput::Photo: {
        auto *photo = new PhotoBox;
        photo->setFixedSize(150, 200);
        photo->setObjectName(name);
        return {photo, photo};
    }
    }
    // Reached only for an input value outside the cases above; both pointers are then null.
    return {};
}

// Finds the field by its control name and casts the control at the same index; null when no field
// has that name or the control is of another type.
template <class T>
T *TfrmGrxx::fieldControl(const char *name) const
{
    const std::span<const PersonField> fields = personFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (qstrcmp(fields[i].control, name) == 0)
            return qobject_cast<T *>(m_controls.at(i));
    }
    return nullptr;
}

// m_controls must be filled in personFields() order before fieldControl and the tab order read it.
// The tab-order loop uses m_xb, so it expects personFields() to hold a Sex field.
void TfrmGrxx::buildForm()
{
    m_btnAddNew = new QPushButton(QStringLiteral("新增"));
    m_btnAddNew->setObjectName(QStringLiteral("btnAddNew"));
    m_btnSave = new QPushButton(QStringLiteral("保存"));
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnEdit = new QPushButton(QStringLiteral("修改"));
    m_btnEdit->setObjectName(QStringLiteral("btnEdit"));
    m_chkSameAsAbove = new QCheckBox(QStringLiteral("最高学历同第一学历"));
    m_chkSameAsAbove->setObjectName(QStringLiteral("chkSameAsAbove"));

    // Layout: the fields in groups on the left, the photos on the right.
    auto *content = new QWidget;
    auto *columns = new QHBoxLayout(content);
    auto *left = new QVBoxLayout;
    columns->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    columns->addLayout(right);

    // The group of the previous non-photo field; a change of group opens a new box with its own
    // grid.
    std::optional<FieldGroup> group;
    std::optional<FieldGrid> grid;
    for (const PersonField &field : personFields()) {
        const auto [control, shown] = makeControl(field);
        m_controls << control;
        m_fieldOf.insert(control, &field);
        // Photo fields skip the grid and get their own titled box in the right column, so they
        // neither end nor open a left-hand group.
        if (field.group == FieldGroup::Photos) {
            auto *frame = new QGroupBox(QString::fromUtf8(field.label));
            auto *inside = new QVBoxLayout(frame);
            inside->addWidget(shown);
            right->addWidget(frame);
            continue;
        }
        if (field.group != group) {
            // When the first-education group closes, its check box goes between that box and the
            // next group's box.
            if (group == FieldGroup::FirstEducation)
                left->addWidget(m_chkSameAsAbove);
            group = field.group;
            auto *box = new QGroupBox(fieldGroupTitle(field.group));
            left->addWidget(box);
            // emplace replaces the grid helper, so row and column counting restart in the new box.
            grid.emplace(new QGridLayout(box));
        }
        grid->add(QString::fromUtf8(field.label), shown, field.wide ? 2 : 1);
    }
    left->addStretch();
    right->addStretch();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    // The content widget is sized to the viewport, and scroll bars appear only when it cannot
    // shrink further.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(content);
    // The buttons stand below the scroll box, always in sight.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addStretch();
    for (QPushButton *button : {m_btnAddNew, m_btnSave, m_btnEdit}) {
        // With no auto-default button, Enter in a field presses none of them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(buttons);
    resize(800, 581);

    // These lookups rely on the control names in personFields(); a name not found leaves the
    // pointer null.
    m_edtZJLX = fieldControl<QLineEdit>("edtZJLX");
    m_edtZJHM = fieldControl<QLineEdit>("edtZJHM");
    m_edtGZDW = fieldControl<QLineEdit>("edtGZDW");
    m_mskCSRQ = fieldControl<QDateEdit>("mskCSRQ");
    m_imgGRZP = fieldControl<PhotoBox>("imgGRZP");
    m_imgZJZP = fieldControl<PhotoBox>("imgZJZP");

    // Tab order: the fields as the table lists them, then the buttons.
    QList<QWidget *> order;
    for (QWidget *control : std::as_const(m_controls)) {
        // The sex group box's two radio buttons are put in the chain where the box stands.
        if (control == m_xb->button(0)->parentWidget())
            order << m_xb->button(0) << m_xb->button(1);
        else if (control->focusPolicy() & Qt::TabFocus)
            order << control;
    }
    order << m_btnAddNew << m_btnSave << m_btnEdit << m_chkSameAsAbove;
    // Chaining each neighbouring pair gives one sequence in list order.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));

    // A press on 保存 that takes the focus from the work-unit edit leaves its lookup waiting;
    // btnSaveClick runs it through submitPending.
    m_unitEntry = new UnitCodeEdit(m_edtGZDW, unitCodeEntry(UnitEntryForm::Editor));
    m_unitEntry->deferToClickOf(m_btnSave);
    for (QWidget *control : std::as_const(m_controls)) {
        const FieldInput input = m_fieldOf.value(control)->input;
        // Only fields whose keys or focus need handling are filtered: no-space and digit fields,
        // and the identity number, whose focus loss fills the birth date.
        if (input == FieldInput::TextNoSpace || input == FieldInput::Digits || control == m_edtZJHM)
            control->installEventFilter(this);
    }

    connect(m_btnAddNew, &QPushButton::clicked, this, &TfrmGrxx::btnAddNewClick);
    connect(m_btnEdit, &QPushButton::clicked, this, &TfrmGrxx::btnEditClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmGrxx::btnSaveClick);
    connect(m_chkSameAsAbove, &QCheckBox::clicked, this, &TfrmGrxx::chkSameAsAboveClick);
    connect(m_imgGRZP, &PhotoBox::doubleClicked, this, &TfrmGrxx::imgGRZPDblClick);
    connect(m_imgZJZP, &PhotoBox::doubleClicked, this, &TfrmGrxx::imgZJZPDblClick);
}

// Only a show requested by the program reloads the form; a spontaneous one from the window system,
// such as restoring a minimised window, keeps what the user typed.
void TfrmGrxx::showEvent(QShowEvent *event)
{
    TaggedDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Always starts read-only. An empty identity number in CurGrxx means no record, so the form is
// cleared and a save inserts; otherwise it is filled and a save updates the record under OldZjhm.
// The tag goes back to 0 on each show.
void TfrmGrxx::FormShow()
{
    SetEditComponentControlStauts(false);
    EditMode = CurGrxx.z_zjhm.isEmpty() ? 0 : 1;
    OldZjhm = CurGrxx.z_zjhm;
    InitAllEdit(EditMode);
    setTag(0);
}

// The buttons are left as they are; callers set them.
void TfrmGrxx::SetEditComponentControlStauts(bool enabled)
{
    for (QWidget *control : std::as_const(m_controls))
        control->setEnabled(enabled);
    m_chkSameAsAbove->setEnabled(enabled);
}

// Each field's column is a pointer to a TGrxx member of the type its input needs, read with
// get_if. The pointer used must be the one present: text for Text, Memo, WorkUnit and the dates, a
// number or text for Coded, and a number for Sex.
void TfrmGrxx::fillFields()
{
    // A date that does not convert is reported, and the filling goes on:
    // stopping would leave the previous person's values in the controls
    // that follow, and a save would store them for this person.
    QStringList faults;
    const TGrxx &g = CurGrxx;
    const std::span<const PersonField> fields = personFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const PersonField &field = fields[i];
        QWidget *control = m_controls.at(i);
        const auto *number = std::get_if<int TGrxx::*>(&field.column);
        const auto *text = std::get_if<QString TGrxx::*>(&field.column);
        switch (field.input) {
        case FieldInput::Text:
        case FieldInput::TextNoSpace:
        case FieldInput::Digits:
            static_cast<QLineEdit *>(control)->setText(g.**text);
            break;
        case FieldInput::Memo:
            static_cast<QPlainTextEdit *>(control)->setPlainText(g.**text);
            break;
        case FieldInput::Sex:
            // Stored 1 and 2 check buttons 0 and 1; any other value finds no button and keeps the
            // current choice.
            if (QAbstractButton *sex = m_xb->button(g.**number - 1))
                sex->setChecked(true);
            break;
        case FieldInput::Coded: {
            // Each coded edit keeps the code it shows, not only its name.
            auto *edit = static_cast<QLineEdit *>(control);
            const TCodeArray &table = *pickSource(field.pick).rows;
            // An int column is looked up by number and kept as its decimal text, e.g. 3 gives the
            // code "3" with that row's name.
            if (number)
                setCodedText(edit, GetCodeNameByInt(g.**number, table), QString::number(g.**number));
            else
                setCodedText(edit, GetCodeName(g.**text, table), g.**text);
            break;
        }
        case FieldInput::WorkUnit:
            // Only the name is shown; no code is kept in this edit, unlike the Coded fields.
            static_cast<QLineEdit *>(control)->setText(GetCodeName(g.**text, codeGZDW));
            break;
        case FieldInput::Date:
        case FieldInput::MonthYear: {
            auto *edit = static_cast<QDateEdit *>(control);
            const QDate date = parseProgramDate(g.**text);
            if (date.isValid()) {
                edit->setDate(date);
            } else {
                edit->setDate(DefaultDate);
                faults << QStringLiteral("“") + g.**text + QStringLiteral("”不是有效的日期");
            }
            break;
        }
        case FieldInput::Photo: {
            const PhotoColumn photo = std::get<PhotoColumn>(field.column);
            // A photo whose present flag is false shows empty even if bytes are held.
            static_cast<PhotoBox *>(control)->setPhoto(g.*photo.present ? g.*photo.photo : QByteArray());
            break;
        }
        }
    }
    // All bad dates go into one log entry, joined by spaces, after every field is filled.
    if (!faults.isEmpty())
        LogError(QStringLiteral("初始化个人信息编辑界面出错"), faults.join(QLatin1Char(' ')));
}

// Resets the controls for a new record; Sex keeps its current choice as well.
void TfrmGrxx::clearFields()
{
    const std::span<const PersonField> fields = personFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        QWidget *control = m_controls.at(i);
        switch (fields[i].input) {
        case FieldInput::Text:
        case FieldInput::TextNoSpace:
        case FieldInput::Digits:
            static_cast<QLineEdit *>(control)->clear();
            break;
        case FieldInput::Coded:
            // Cleared through setCodedText, so the kept code goes empty with the name.
            setCodedText(static_cast<QLineEdit *>(control), QString(), QString());
            break;
        case FieldInput::Date:
        case FieldInput::MonthYear:
            static_cast<QDateEdit *>(control)->setDate(DefaultDate);
            break;
        case FieldInput::Memo:
            static_cast<QPlainTextEdit *>(control)->clear();
            break;
        case FieldInput::Photo:
            static_cast<PhotoBox *>(control)->clear();
            break;
        case FieldInput::Sex:
        case FieldInput::WorkUnit:
            // The work unit stays: consecutive new records of one unit need
            // no re-entry.
            break;
        }
    }
}

// fill 1 loads CurGrxx, 0 clears, and any other value keeps the controls. Save is disabled in
// every case until 新增 or 修改 enables it.
void TfrmGrxx::InitAllEdit(int fill)
{
    if (fill == 1)
        fillFields();
    else if (fill == 0)
        clearFields();
    m_btnSave->setEnabled(false);
}

// The form is cleared and unlocked before the wizard runs modally with AddonMode 0; exec returns
// only when the wizard closes.
void TfrmGrxx::btnAddNewClick()
{
    // The form no longer holds the record it was opened on.
    EditMode = 0;
    OldZjhm.clear();
    InitAllEdit(0);
    SetEditComponentControlStauts(true);
    m_btnEdit->setEnabled(false);
    m_btnAddNew->setEnabled(false);
    m_btnSave->setEnabled(true);
    // The work-unit edit keeps its text across clearFields, but a new record needs the unit looked
    // up and confirmed again.
    m_unitEntry->entry().UnitConfirmed = false;
    m_wizard.AddonMode = 0;
    m_wizard.exec();
}

void TfrmGrxx::btnEditClick()
{
    EditMode = 1;
    SetEditComponentControlStauts(true);
    m_btnAddNew->setEnabled(false);
    m_btnEdit->setEnabled(false);
    m_btnSave->setEnabled(true);
    // OldZjhm stays the key of the record held (loaded, or last written): the
    // text in 证件号码 may be a number a save refused, and must never become
    // the key that an update overwrites.
    m_unitEntry->entry().UnitConfirmed = !m_edtGZDW->text().isEmpty();
    m_wizard.AddonMode = 1;
    m_wizard.exec();
}

// Reads each control by the type of its field's entry member: a QString from a memo or line edit
// (with its code when entryCode is set), a QDate from a date edit, bytes from a photo box; any
// other field must hold an int member and takes the sex group's id.
PersonEntry TfrmGrxx::entry() const
{
    PersonEntry e;
    const std::span<const PersonField> fields = personFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const PersonField &field = fields[i];
        const QWidget *control = m_controls.at(i);
        if (const auto *text = std::get_if<QString PersonEntry::*>(&field.entry)) {
            if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control)) {
                e.**text = memo->toPlainText();
            } else {
                const auto *edit = static_cast<const QLineEdit *>(control);
                e.**text = edit->text();
                if (field.entryCode)
                    e.*field.entryCode = codeOf(edit);
            }
        } else if (const auto *date = std::get_if<QDate PersonEntry::*>(&field.entry)) {
            e.**date = static_cast<const QDateEdit *>(control)->date();
        } else if (const auto *photo = std::get_if<QByteArray PersonEntry::*>(&field.entry)) {
            e.**photo = static_cast<const PhotoBox *>(control)->photo();
        } else {
            // With no button checked, checkedId is −1, which is stored as 0.
            e.*std::get<int PersonEntry::*>(field.entry) = std::max(0, m_xb->checkedId());
        }
    }
    return e;
}

// Each stage can stop the save: the waiting unit lookup, the code check, a declined question, a
// failed check and an outdated record. Save is disabled while savePersonRecord runs, and the early
// returns that keep the form editable enable it again.
void TfrmGrxx::btnSaveClick()
{
    // A work-unit code typed just before the click is looked up first, as
    // leaving the edit would have; the save goes on once it is confirmed.
    if (!m_unitEntry->submitPending())
        return;
    // Codes another program upgraded since they were read are not saved.
    if (Failure stale; DataM && !DataM->codesCurrent(stale)) {
        LogError(stale);
        return;
    }
    m_btnSave->setEnabled(false);
    // savePersonRecord asks its questions through this; only Yes counts as agreement.
    const auto ask = [](const QString &question) {
        return ui().message(question, QStringLiteral("选择"), MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes;
    };
    // EditMode picks insert or update, and OldZjhm names the stored record. After a write, CurGrxx
    // supplies the identity number as stored.
    const PersonSave save = savePersonRecord(m_db, m_wizard.details(), entry(), EditMode, OldZjhm, CurGrxx, ask);
    if (save.declined) {
        // A declined question leaves the form editable, with the focus on the identity number.
        focusField(m_edtZJHM);
        m_btnSave->setEnabled(true);
        return;
    }
    if (!save.check.ok()) {
        ui().message(save.check.message, save.check.caption, save.check.icon, MsgButtons::Ok);
        // findChild with an empty name would match any child of the type, hence the second test.
        if (QWidget *control = findChild<QWidget *>(save.check.focus); control && !save.check.focus.isEmpty())
            focusField(control);
        // Some failed checks send the user back to the wizard before Save is enabled again.
        if (save.reopenWizard)
            m_wizard.exec();
        m_btnSave->setEnabled(true);
        return;
    }
    // The stored record changed since it was read; a reload drops the clerk's values and shows the
    // stored ones.
    if (save.write.outcome == PersonWrite::Outdated) {
        if (ui().message(save.reloadQuestion, QStringLiteral("选择"), MsgIcon::Question, MsgButtons::YesNo)
            != MsgAnswer::Yes) {
            // The clerk's values stay; a save is refused again until the
            // record is read again.
            m_btnSave->setEnabled(true);
            return;
        }
        reloadRecord();
        return;
    }
    if (save.write.outcome == PersonWrite::Failed) {
        m_btnSave->setEnabled(true);
        LogError(save.logMessage, save.write.errorText);
    } else if (save.write.outcome == PersonWrite::Written) {
        m_edtZJHM->setText(CurGrxx.z_zjhm); // as it is stored
    }
    // Every outcome but Outdated ends here: the controls lock, 新增 and 修改 return and the tag
    // becomes 1, a failed write included.
    m_btnAddNew->setEnabled(true);
    m_btnEdit->setEnabled(true);
    SetEditComponentControlStauts(false);
    setTag(1);
}

// Reads the row under OldZjhm into CurGrxx and shows it read-only through FormShow. FormShow
// resets the tag, so the tag is set to 1 only after it. A failed read is logged, and FormShow
// still runs on whatever CurGrxx holds.
void TfrmGrxx::reloadRecord()
{
    QString error;
    if (!loadPersonRecord(m_db, OldZjhm, CurGrxx, &error))
        LogError(QStringLiteral("读取个人信息失败!"), error);
    FormShow();
    m_btnAddNew->setEnabled(true);
    m_btnEdit->setEnabled(true);
    // The grid shows the other clerk's change too.
    setTag(1);
}

// Scrolls to the control, which may lie outside the visible part of the scroll area.
void TfrmGrxx::focusField(QWidget *control)
{
    control->setFocus();
    m_scroll->ensureWidgetVisible(control);
}

void TfrmGrxx::chkSameAsAboveClick()
{
    // Each field of the first education is copied into the field in the
    // same place of the highest; only the shown texts and codes travel.
    const bool same = m_chkSameAsAbove->isChecked();
    QList<QWidget *> first, highest;
    const std::span<const PersonField> fields = personFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].group == FieldGroup::FirstEducation)
            first << m_controls.at(i);
        else if (fields[i].group == FieldGroup::HighestEducation)
            highest << m_controls.at(i);
    }
    // Pairs are matched by position, up to the shorter group. A date edit in the highest group
    // takes the first group's date, or DefaultDate when unticked. Any other control is handled as
    // a line edit and gets the text and code, or is emptied.
    for (qsizetype i = 0; i < first.size() && i < highest.size(); ++i) {
        if (auto *to = qobject_cast<QDateEdit *>(highest.at(i))) {
            to->setDate(same ? static_cast<QDateEdit *>(first.at(i))->date() : DefaultDate);
        } else {
            const auto *from = static_cast<QLineEdit *>(first.at(i));
            setCodedText(static_cast<QLineEdit *>(highest.at(i)), same ? from->text() : QString(),
                         same ? codeOf(from) : QString());
        }
    }
}

// Writes into CurGrxx at once: the bytes and the flag change before any save. A cancelled dialog
// (empty name) or an unreadable file changes nothing.
void TfrmGrxx::choosePhoto(PhotoBox *box, QByteArray &photo, bool &hasPhoto)
{
    const QString file = ui().openFileName(QStringLiteral("图像文件(*.jpg)|*.jpg"));
    if (file.isEmpty())
        return;
    QString error;
    const QByteArray jpeg = readPhotoFile(file, &error);
    if (jpeg.isEmpty()) {
        showMessage(QStringLiteral("您选择的文件不是可以读取的图片，请重新选择"), QStringLiteral("提示"),
                    MsgIcon::Warning);
        return;
    }
    box->setPhoto(jpeg);
    photo = jpeg;
    hasPhoto = true;
}

void TfrmGrxx::imgGRZPDblClick() { choosePhoto(m_imgGRZP, CurGrxx.PersonalPhoto, CurGrxx.HasPersonalPhoto); }

void TfrmGrxx::imgZJZPDblClick() { choosePhoto(m_imgZJZP, CurGrxx.CertificatePhoto, CurGrxx.HasCertificatePhoto); }

// Runs only for an identity-card type with a number. The derived birth date must parse in
// ProgramDateFormat; otherwise the fault is logged and the birth date is left as it was.
void TfrmGrxx::edtZJHMExit()
{
    if (m_edtZJHM->text().isEmpty() || !isIdentityCard(m_edtZJLX->text()))
        return;
    const QString text = birthDateFromIdNumber(m_edtZJHM->text());
    const QDate date = QDate::fromString(text, ProgramDateFormat);
    if (date.isValid())
        m_mskCSRQ->setDate(date);
    else
        LogError(QStringLiteral("您输入的证件号码不能生成生日信息，请检查！"),
                 QStringLiteral("“") + text + QStringLiteral("”不是有效的日期"));
}

void TfrmGrxx::keyPressEvent(QKeyEvent *event)
{
    // The editor has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape)
        return;
    TaggedDialog::keyPressEvent(event);
}

// A focus loss of the identity edit fills the birth date, and the event still goes on. For key
// presses, a no-space field swallows only the space. A digit field beeps and swallows any text key
// whose first character is neither a digit nor one of the listed control characters; Delete, Tab
// and Backtab pass.
bool TfrmGrxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edtZJHM && isLeavingFocus(event) && m_edtZJHM->isEnabled())
        edtZJHMExit();
    if (event->type() != QEvent::KeyPress)
        return TaggedDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const PersonField *field = m_fieldOf.value(watched);
    if (field && field->input == FieldInput::TextNoSpace)
        return key->text() == QStringLiteral(" ");
    if (field && field->input == FieldInput::Digits && !key->text().isEmpty() && key->key() != Qt::Key_Delete
        && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && !isPhoneCharacter(key->text().at(0))) {
        ui().beep();
        return true;
    }
    return TaggedDialog::eventFilter(watched, event);
}

} // namespace kvam
