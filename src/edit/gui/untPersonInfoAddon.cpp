/*
 * Builds a two-page form from applicationDetailFields(). A field with PickKind::None gets a
 * month-year picker, and every other field gets a line edit bound to its pick kind. m_controls
 * follows the order of that span, and fillEdits and details match controls to fields by that index
 * alone. FormShow returns to the first page and either clears the controls (AddonMode 0) or loads
 * them from CurGrxx (AddonMode 1). Next walks through the pages; past the last one it checks the
 * collected details, stores them into CurGrxx, and accepts only when both steps succeed.
 */
#include "edit/gui/untPersonInfoAddon.h"

#include "app/ProgramDate.h"
#include "app/gui/FormRoutines.h"
#include "app/untGlobal.h"
#include "edit/PersonRecord.h"
#include "edit/gui/CodedEdit.h"
#include "edit/gui/MonthYearPicker.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kvam {

namespace {

// Indexed by page number in showPage, so pages 0 and 1 are the only valid indexes.
const char *const warnings[] = {"请选择申报种类!!!", "请正确选择成绩，舞弊者取消评审资格!!!"};
// The number of names sets the number of pages and the size of the forms array.
const char *const pageNames[] = {"tbsClass", "tbsScore"};

} // namespace

TfrmPersonInfoAddon::TfrmPersonInfoAddon(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPersonInfoAddon"));
    setWindowTitle(QStringLiteral("请填写以下信息"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(458, 252);

    m_pnlWarning = new QLabel(this);
    m_pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    m_pnlWarning->setAlignment(Qt::AlignCenter);
    QFont warningFont = m_pnlWarning->font();
    warningFont.setPointSize(14);
    m_pnlWarning->setFont(warningFont);
    m_pnlWarning->setStyleSheet(QStringLiteral("color: #ff0000;"));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcAddon"));
    // field.page indexes both this array and m_pages, so it must be below the number of page
    // names.
    QFormLayout *forms[std::size(pageNames)];
    for (size_t page = 0; page < std::size(pageNames); ++page) {
        auto *tab = new QWidget;
        tab->setObjectName(QString::fromLatin1(pageNames[page]));
        forms[page] = new QFormLayout(tab);
        m_pages->addWidget(tab);
    }
    for (const DetailField &field : applicationDetailFields()) {
        QWidget *page = m_pages->widget(field.page);
        const QString name = QString::fromLatin1(field.control);
        QWidget *control = nullptr;
        QWidget *shown = nullptr;
        if (field.pick == PickKind::None) {
            QFrame *panel = nullptr;
            // The returned control is what fillEdits and details read; they tell the two kinds
            // apart by casting to QDateEdit. The panel that holds it is what the form shows. Its
            // name replaces the control name's first three characters with "pnl", e.g. "abcDate"
            // gives "pnlDate".
            control = makeMonthYearPicker(page, name, QStringLiteral("pnl") + name.mid(3), &panel);
            shown = panel;
        } else {
            auto *edit = new QLineEdit(page);
            edit->setObjectName(name);
            attachCodedEdit(edit, field.pick);
            control = shown = edit;
        }
        forms[field.page]->addRow(QString::fromUtf8(field.label), shown);
        // The position in m_controls equals the field's index in applicationDetailFields().
        m_controls << control;
    }

    m_btnPreStep = new QPushButton(QStringLiteral("上一步"), this);
    m_btnPreStep->setObjectName(QStringLiteral("btnPreStep"));
    m_btnNextStep = new QPushButton(QStringLiteral("下一步"), this);
    m_btnNextStep->setObjectName(QStringLiteral("btnNextStep"));
    for (QPushButton *button : {m_btnPreStep, m_btnNextStep})
        button->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_btnPreStep);
    bottom->addWidget(m_btnNextStep);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pnlWarning);
    // The pages take all spare height; the warning and buttons keep their size.
    layout->addWidget(m_pages, 1);
    layout->addLayout(bottom);

    connect(m_btnNextStep, &QPushButton::clicked, this, &TfrmPersonInfoAddon::btnNextStepClick);
    connect(m_btnPreStep, &QPushButton::clicked, this, &TfrmPersonInfoAddon::btnPreStepClick);
}

void TfrmPersonInfoAddon::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // On the desktop, not over its parent: the main window is
        // minimised while the editor is open.
        centreOnDesktop(this);
        FormShow();
    }
}

void TfrmPersonInfoAddon::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    // tbsClassShow hides "上一步", tbsScoreShow shows it.
    m_btnPreStep->setVisible(page == 1);
    m_pnlWarning->setText(QString::fromUtf8(warnings[page]));
}

void TfrmPersonInfoAddon::FormShow()
{
    // Every showing starts again on the first page, whatever page the last one ended on.
    CurrentPage = 0;
    showPage(0);
    fillEdits();
}

// AddonMode 0 sets dates to DefaultDate and empties each edit together with its kept code.
// AddonMode 1 parses each date from a text column of CurGrxx; an unparsable one is logged and the
// control keeps its previous date. Each edit gets the name found in its pick's table along with
// the code itself. Any other mode changes nothing.
void TfrmPersonInfoAddon::fillEdits()
{
    const std::span<const DetailField> fields = applicationDetailFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const DetailField &field = fields[i];
        if (auto *date = qobject_cast<QDateEdit *>(m_controls.at(i))) {
            if (AddonMode == 0) {
                date->setDate(DefaultDate);
                continue;
            }
            if (AddonMode != 1)
                continue;
            // A date field's column must hold a QString member; std::get throws otherwise.
            const QString text = CurGrxx.*std::get<QString TGrxx::*>(field.column);
            const QDate value = parseProgramDate(text);
            if (value.isValid())
                date->setDate(value);
            else
                LogError(QStringLiteral("初始化个人信息编辑界面出错"),
                         QStringLiteral("“") + text + QStringLiteral("”不是有效的日期"));
            continue;
        }
        auto *edit = static_cast<QLineEdit *>(m_controls.at(i));
        if (AddonMode == 0) {
            setCodedText(edit, QString(), QString());
        } else if (AddonMode == 1) {
            // Each edit keeps the code it shows, not only its name.
            const TCodeArray &table = *pickSource(field.pick).rows;
            // An integer code such as 3 is looked up by number and kept as the text "3".
            if (const auto *number = std::get_if<int TGrxx::*>(&field.column)) {
                const int code = CurGrxx.**number;
                setCodedText(edit, GetCodeNameByInt(code, table), QString::number(code));
            } else {
                const QString &code = CurGrxx.*std::get<QString TGrxx::*>(field.column);
                setCodedText(edit, GetCodeName(code, table), code);
            }
        }
    }
}

// Dates go to the field's QDate entry and edits to its QString entry. When the field has an
// entryCode, that member also receives the code the coded edit keeps.
ApplicationDetails TfrmPersonInfoAddon::details() const
{
    ApplicationDetails d;
    const std::span<const DetailField> fields = applicationDetailFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const DetailField &field = fields[i];
        if (const auto *date = qobject_cast<const QDateEdit *>(m_controls.at(i))) {
            d.*std::get<QDate ApplicationDetails::*>(field.entry) = date->date();
            continue;
        }
        const auto *edit = static_cast<const QLineEdit *>(m_controls.at(i));
        d.*std::get<QString ApplicationDetails::*>(field.entry) = edit->text();
        if (field.entryCode)
            d.*field.entryCode = codeOf(edit);
    }
    return d;
}

void TfrmPersonInfoAddon::btnNextStepClick()
{
    ++CurrentPage;
    if (CurrentPage < m_pages->count()) {
        showPage(CurrentPage);
        return;
    }
    // With two pages, CurrentPage goes from 1 to 2 and is set back to 1, so a failed check leaves
    // the user on the last page.
    CurrentPage = m_pages->count() - 1;
    const ApplicationDetails d = details();
    // Storing into CurGrxx happens only after the check passes; the first failure is shown and the
    // dialog stays open.
    RecordCheck check = checkApplicationDetails(d);
    if (check.ok())
        check = takeApplicationDetails(d, CurGrxx);
    if (!check.ok()) {
        showMessage(check.message, check.caption, check.icon);
        return;
    }
    accept();
}

// The button is visible only on page 1 (see showPage), so this goes back to page 0.
void TfrmPersonInfoAddon::btnPreStepClick()
{
    --CurrentPage;
    if (CurrentPage >= 0)
        showPage(CurrentPage);
}

} // namespace kvam
