#pragma once

#include "edit/PersonRecord.h"
#include "edit/PickKinds.h"
#include "edit/RecordCheck.h"

#include <QDate>
#include <span>
#include <variant>

namespace kvam {

// What the application details wizard shows: seven names and a date, and
// the codes that came with the four names looked up on completion (picked or
// read; empty when none).
struct ApplicationDetails {
    QString zg;   // 申报资格
    QString dj;   // 申报等级
    QString zy;   // 申报专业
    QString jsfs; // 晋升方式
    QString jsj;  // 计算机成绩
    QString wy;   // 外语成绩
    QString jszg; // 现任技术资格
    QDate zgsj;   // 获得时间
    QString djCode, jsfsCode, jsjCode, wyCode;
};

// One field of the wizard: its control, by name, its page, the record field
// it shows and where its reading goes. The seven coded fields have a pick
// kind; the date has none. A field whose record column is a text takes its
// code when it is picked; one whose column is a number takes it when the
// wizard completes.
struct DetailField {
    const char *control;
    const char *label;
    int page;
    std::variant<QString TGrxx::*, int TGrxx::*> column;
    std::variant<QString ApplicationDetails::*, QDate ApplicationDetails::*> entry;
    QString ApplicationDetails::*entryCode = nullptr;
    PickKind pick = PickKind::None;
};

// The wizard's fields in order, page 0 first.
std::span<const DetailField> applicationDetailFields();

// The seven names must be filled, in the wizard's order.
RecordCheck checkApplicationDetails(const ApplicationDetails &details);

// Takes the level, promotion and the two results (the code known with each
// name, else looked up by the name) and the date. (The two qualifications
// and the field applied for were written when they were picked.)
RecordCheck takeApplicationDetails(const ApplicationDetails &details, TGrxx &grxx);

} // namespace kvam
