/*
 * A dialog for choosing the units, levels and series that notices are built for. Each choice is a
 * checkable list with a 全选 box that ticks or clears the whole list. The level and series lists are
 * refilled on every showing from the code tables codeSBJB and codeZYJSXL, with their codes kept in
 * m_levelCodes and m_seriesCodes in the same order as the rows. The unit list is handed to
 * UnitCodeEdit with the code edit. On export, selection() pairs each ticked row with the code at
 * its index and passes the lot to buildNotices.
 */
#include "reports/gui/untAnnounce.h"

#include "app/untGlobal.h"
#include "data/CodeCache.h"
#include "edit/gui/UnitCodeEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace kvam {

namespace {

QListWidget *checkList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

QCheckBox *selectAllBox(const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(QStringLiteral("全选"), parent);
    box->setObjectName(name);
    return box;
}

// Qt draws a check box only for an item whose check state has been set, so the state is set
// explicitly as well as the flag.
void addUnticked(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

// Sets every row, whatever it was. The 全选 box is not updated when rows are ticked one by one.
void tickAll(QListWidget *list, bool ticked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Row i is paired with codes[i], and the loop stops at the shorter of the two. With three rows and
// two codes, a ticked third row is dropped.
QList<NoticeItem> ticked(const QListWidget *list, const QStringList &codes)
{
    QList<NoticeItem> items;
    for (int i = 0; i < list->count() && i < codes.size(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            items << NoticeItem{codes.at(i), list->item(i)->text()};
    }
    return items;
}

// A list under its label, its 全选 box beside the label.
QWidget *labelledList(const QString &label, QCheckBox *selectAll, QListWidget *list, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, box), 0, 0);
    layout->addWidget(selectAll, 0, 1, Qt::AlignRight);
    layout->addWidget(list, 1, 0, 1, 2);
    return box;
}

} // namespace

// m_unitEdit is given the code edit and the unit list, so both must exist before it is made.
TfrmAnnounce::TfrmAnnounce(QWidget *parent)
    : QDialog(parent), m_edtGZDW(new QLineEdit(this)), m_chklbUnit(checkList(QStringLiteral("chklbUnit"), this)),
      m_chklbLevel(checkList(QStringLiteral("chklbLevel"), this)),
      m_chklbSeries(checkList(QStringLiteral("chklbSeries"), this)),
      m_chkSelectAllUnit(selectAllBox(QStringLiteral("chkSelectAllUnit"), this)),
      m_chkSelectAllLevel(selectAllBox(QStringLiteral("chkSelectAllLevel"), this)),
      m_chkSelectAllSerie(selectAllBox(QStringLiteral("chkSelectAllSerie"), this)),
      m_btnExport(new QPushButton(QStringLiteral("生成通知"), this)),
      m_unitEdit(new UnitCodeEdit(m_edtGZDW, unitCodeEntry(UnitEntryForm::Notice), m_chklbUnit))
{
    setObjectName(QStringLiteral("frmAnnounce"));
    setWindowTitle(QStringLiteral("发文通知选项"));
    m_edtGZDW->setObjectName(QStringLiteral("edtGZDW"));
    m_edtGZDW->setMaxLength(16);
    m_btnExport->setObjectName(QStringLiteral("btnExport"));
    // In a dialog, an auto-default button takes Enter. Without this line, Enter in the code edit
    // would start an export.
    m_btnExport->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    auto *left = new QWidget(this);
    auto *leftLayout = new QGridLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("请输入主管单位编码"), left), 0, 0);
    leftLayout->addWidget(m_edtGZDW, 1, 0);
    leftLayout->addWidget(labelledList(QStringLiteral("请选择单位"), m_chkSelectAllUnit, m_chklbUnit, left), 2, 0);
    leftLayout->setRowStretch(2, 1);
    // The code edit and unit list span both rows on the left; levels and series are stacked on the
    // right.
    layout->addWidget(left, 0, 0, 2, 1);
    layout->addWidget(labelledList(QStringLiteral("请选择等级"), m_chkSelectAllLevel, m_chklbLevel, this), 0, 1);
    layout->addWidget(labelledList(QStringLiteral("请选择系列"), m_chkSelectAllSerie, m_chklbSeries, this), 1, 1);
    layout->addWidget(m_btnExport, 2, 0, 1, 2, Qt::AlignCenter);
    setFixedSize(560, 460);

    // clicked fires only on a user's press, not on setChecked, so a list follows its box only when
    // the box itself is pressed.
    connect(m_chkSelectAllUnit, &QCheckBox::clicked, this, &TfrmAnnounce::chkSelectAllUnitClick);
    connect(m_chkSelectAllLevel, &QCheckBox::clicked, this, &TfrmAnnounce::chkSelectAllLevelClick);
    connect(m_chkSelectAllSerie, &QCheckBox::clicked, this, &TfrmAnnounce::chkSelectAllSerieClick);
    connect(m_btnExport, &QPushButton::clicked, this, &TfrmAnnounce::btnExportClick);
}

// The dialog is centred on the primary screen's free area before it appears. Because FormShow
// clears the lists, each showing starts with nothing ticked.
void TfrmAnnounce::showEvent(QShowEvent *event)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
    QDialog::showEvent(event);
}

// Each row and its code are appended together. This keeps the row index equal to the code index
// that ticked() relies on.
void TfrmAnnounce::FormShow()
{
    m_chklbLevel->clear();
    m_levelCodes.clear();
    for (const TCodeStructure &level : codeSBJB) {
        addUnticked(m_chklbLevel, level.mc);
        m_levelCodes << level.bm;
    }
    m_chklbSeries->clear();
    m_seriesCodes.clear();
    for (const TCodeStructure &series : codeZYJSXL) {
        // Only series entries whose dj is 1 are offered; the others get neither a row nor a code.
        if (series.dj != 1)
            continue;
        addUnticked(m_chklbSeries, series.mc);
        m_seriesCodes << series.bm;
    }
}

void TfrmAnnounce::chkSelectAllUnitClick() { tickAll(m_chklbUnit, m_chkSelectAllUnit->isChecked()); }

void TfrmAnnounce::chkSelectAllLevelClick() { tickAll(m_chklbLevel, m_chkSelectAllLevel->isChecked()); }

void TfrmAnnounce::chkSelectAllSerieClick() { tickAll(m_chklbSeries, m_chkSelectAllSerie->isChecked()); }

// The unit codes come from the entry's ChildUnitCodes, matched by index to the unit list's rows.
NoticeSelection TfrmAnnounce::selection() const
{
    const UnitCodeEntry &entry = m_unitEdit->entry();
    NoticeSelection chosen;
    chosen.unitLevel = entry.EnteredUnitLevel;
    chosen.units = ticked(m_chklbUnit, entry.ChildUnitCodes);
    chosen.levels = ticked(m_chklbLevel, m_levelCodes);
    chosen.series = ticked(m_chklbSeries, m_seriesCodes);
    return chosen;
}

// The dialog stays open after the export, so another selection can be built at once.
void TfrmAnnounce::btnExportClick() { LogError(buildNotices(selection()).failures); }

} // namespace kvam
