/*
 * One table lists every person-editor control in tab order. Each row gives how the control is
 * entered, its form group, its record column and its entry field, plus, where needed, a code
 * field, a length limit, a pick kind and a wide flag. personFields hands the table out, and
 * fieldGroupTitle gives the caption of each group. The member pointers in each row must agree with
 * the TGrxx and PersonEntry fields that takePersonEntry and loadPersonRecord use.
 */
#include "edit/PersonFields.h"

namespace kvam {

namespace {

using enum FieldInput;
using enum FieldGroup;
using G = TGrxx;
using E = PersonEntry;

// Each Coded row carries an entryCode and a pick kind. The work unit is a text column with no pick
// kind and is instead confirmed by code. The first and highest subjects use separate pick kinds.
// The first subject's control is spelled edtfirstSXZY, which takeEducation names by hand, so
// renaming it there means renaming it here too.
const PersonField fields[] = {
    {"edtXM", "姓名", TextNoSpace, Person, &G::z_xm, &E::xm, nullptr, 8},
    {"rdgXB", "性别", Sex, Person, &G::z_xb, &E::xbIndex},
    {"edtMZ", "民族", Coded, Person, &G::z_mz, &E::mz, &E::mzCode, 0, PickKind::Nation},
    {"edtZJLX", "证件类型", Coded, Person, &G::z_zjlx, &E::zjlx, &E::zjlxCode, 0, PickKind::DocumentType},
    {"edtZJHM", "证件号码", Text, Person, &G::z_zjhm, &E::zjhm, nullptr, 18},
    {"mskCSRQ", "出生日期", Date, Person, &G::z_csrq, &E::csrq},
    {"edtZZMM", "政治面貌", Coded, Person, &G::z_zzmm, &E::zzmm, &E::zzmmCode, 0, PickKind::PoliticalStatus},
    {"edtFirstXL", "第一学历", Coded, FirstEducation, &G::z_first_xl, &E::firstXl, &E::firstXlCode, 0,
     PickKind::Education},
    {"edtFirstXW", "第一学历学位", Coded, FirstEducation, &G::z_first_xw, &E::firstXw, &E::firstXwCode, 0,
     PickKind::Degree},
    {"mskFirstBYSJ", "第一学历毕业时间", MonthYear, FirstEducation, &G::z_first_bysj, &E::firstBysj},
    {"edtfirstSXZY", "第一学历所学专业", Coded, FirstEducation, &G::z_first_sxzy, &E::firstSxzy, &E::firstSxzyCode, 0,
     PickKind::FirstSubject},
    {"edtFirstBYYX", "第一学历毕业院校", Text, FirstEducation, &G::z_first_byyx, &E::firstByyx, nullptr, 50},
    {"edtFirstZSHM", "第一学历证书号码", Text, FirstEducation, &G::z_first_zshm, &E::firstZshm, nullptr, 30},
    {"edtLastXL", "最高学历", Coded, HighestEducation, &G::z_last_xl, &E::lastXl, &E::lastXlCode, 0,
     PickKind::Education},
    {"edtLastXW", "最高学历学位", Coded, HighestEducation, &G::z_last_xw, &E::lastXw, &E::lastXwCode, 0,
     PickKind::Degree},
    {"mskLastBYSJ", "最高学历毕业时间", MonthYear, HighestEducation, &G::z_last_bysj, &E::lastBysj},
    {"edtLastSXZY", "最高学历所学专业", Coded, HighestEducation, &G::z_last_sxzy, &E::lastSxzy, &E::lastSxzyCode, 0,
     PickKind::HighestSubject},
    {"edtLastBYYX", "最高学历毕业院校", Text, HighestEducation, &G::z_last_byyx, &E::lastByyx, nullptr, 50},
    {"edtLastZSHM", "最高学历证书号码", Text, HighestEducation, &G::z_last_zshm, &E::lastZshm, nullptr, 30},
    {"edtGZDW", "工作单位", WorkUnit, Work, &G::z_gzdw, &E::gzdw, nullptr, 0, PickKind::None, true},
    {"mskCJGZSJ", "参加工作时间", MonthYear, Work, &G::z_cjgzsj, &E::cjgzsj},
    {"edtDWXZ", "单位性质", Coded, Work, &G::z_dwxz, &E::dwxz, &E::dwxzCode, 0, PickKind::UnitNature},
    {"edtCSZY", "从事专业", Coded, Work, &G::z_cszy, &E::cszy, &E::cszyCode, 0, PickKind::FieldOfWork},
    {"edtDH1", "固定电话", Digits, Work, &G::z_dh1, &E::dh1, nullptr, 15},
    {"edtDH2", "手机", Digits, Work, &G::z_dh2, &E::dh2, nullptr, 15},
    {"edtDH3", "备用固定电话", Digits, Work, &G::z_dh3, &E::dh3, nullptr, 15},
    {"edtDH4", "备用手机", Digits, Work, &G::z_dh4, &E::dh4, nullptr, 15},
    {"memBZ", "备注", Memo, Work, &G::z_bz, &E::bz, nullptr, 0, PickKind::None, true},
    {"imgGRZP", "个人照片", Photo, Photos, PhotoColumn{&G::PersonalPhoto, &G::HasPersonalPhoto}, &E::personalPhoto},
    {"imgZJZP", "证件照片", Photo, Photos, PhotoColumn{&G::CertificatePhoto, &G::HasCertificatePhoto},
     &E::certificatePhoto},
};

} // namespace

std::span<const PersonField> personFields() { return fields; }

// The Photos group falls through to an empty caption; every other group has its own title.
QString fieldGroupTitle(FieldGroup group)
{
    switch (group) {
    case Person:
        return QStringLiteral("基本情况");
    case FirstEducation:
        return QStringLiteral("第一学历");
    case HighestEducation:
        return QStringLiteral("最高学历");
    case Work:
        return QStringLiteral("工作情况");
    case Photos:
        break;
    }
    return {};
}

} // namespace kvam
