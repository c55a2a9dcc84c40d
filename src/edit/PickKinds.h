#pragma once

#include "data/CodeCache.h"

namespace kvam {

// What the code picker is asked to offer. The numbers travel in the picker's
// tag and are the ones every caller has always used.
enum class PickKind {
    None = 0,
    Nation = 1,                 // 民族
    PoliticalStatus = 2,        // 政治面貌
    DocumentType = 3,           // 证件类型
    Education = 4,              // 学历
    Degree = 5,                 // 学位
    FirstSubject = 6,           // 第一学历所学专业, tree, into z_first_sxzy
    UnitNature = 8,             // 单位性质
    FieldOfWork = 9,            // 从事专业, tree, into z_cszy
    Qualification = 10,         // 申报资格, tree, into z_sbzg and its series z_sbxl
    Level = 21,                 // 申报等级
    Promotion = 22,             // 晋升方式
    Score = 23,                 // 计算机成绩, 外语成绩
    Series = 24,                // 申报系列
    HighestSubject = 106,       // 最高学历所学专业, tree, into z_last_sxzy
    Speciality = 109,           // 申报专业, tree, into z_sbzy
    PresentQualification = 110, // 现任技术资格, tree, into z_xrjszg
    QuerySpeciality = 1109,     // 申报专业 of a query row, into PickedCSZY
    QueryQualification = 1110,  // 申报资格 of a query row, into PickedZYJSZG
};

// What the picker offers for a kind: the cached array and whether it is
// shown as a tree (only leaves answer) or as a flat list.
struct PickSource {
    const TCodeArray *rows = nullptr;
    bool tree = false;
};

// The kind's array and view; rows is null for PickKind::None.
PickSource pickSource(PickKind kind);

// What OK does for the kind besides SelectedName and SelectedCode: writes the
// code into CurGrxx (a qualification also its parent series) or into the
// first empty slot of a multi-pick queue.
void applyPick(PickKind kind, const TCodeStructure &row);

// Stores code in the first empty of the ten slots; false when all are full.
bool storeInFirstEmptySlot(QString (&slots)[10], const QString &code);
void clearSlots(QString (&slots)[10]);

} // namespace kvam
