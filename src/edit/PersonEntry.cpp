/*
 * Turns what the person editor shows into a TGrxx record, field by field in save order, and
 * answers the identity-number questions the editor asks. takePersonEntry chains requireText and
 * integerCode through one RecordCheck, so the first failing check, with the control to focus, is
 * what comes back. The photo and education helpers follow the same pattern. An identity-card
 * number gets a length check, and the work unit must still show its confirmed name before the
 * supervising units are derived from its code.
 */
#include "edit/PersonEntry.h"

#include "app/ProgramDate.h"
#include "data/IdNumber.h"
#include "data/UnitCodes.h"
#include "edit/PhotoImage.h"
#include "platform/GbkText.h"

namespace kvam {

namespace {

// A picture within 300 by 400 pixels goes into the record; none clears it.
RecordCheck takePhoto(const QByteArray &bytes, const QString &tooLarge, QByteArray &photo, bool &hasPhoto)
{
    // An empty picture skips the size check and clears both the photo and its flag.
    if (!bytes.isEmpty()) {
        const QSize size = photoSize(bytes);
        // Example: a 300 by 401 picture is refused and 300 by 400 passes; the refusal has caption
        // 提示 and names no control to focus.
        if (size.width() > 300 || size.height() > 400)
            return {tooLarge, QStringLiteral("提示"), MsgIcon::Question, {}};
    }
    photo = bytes;
    hasPhoto = !bytes.isEmpty();
    return {};
}

// References to one education's shown names, codes and date in the entry, so that the first and
// the highest education can share takeEducation.
struct Education {
    const QString &xl, &xlCode, &xw, &xwCode;
    const QDate &bysj;
    const QString &sxzy, &sxzyCode, &byyx, &zshm;
};

// References to the record fields that receive one education's values.
struct EducationFields {
    int &xl, &xw;
    QString &bysj, &sxzy, &byyx, &zshm;
};

// Control names are built as "edt" + controls + a suffix; for example "First" and "XL" give
// edtFirstXL. prefix labels the messages.
RecordCheck takeEducation(const Education &e, EducationFields f, const QString &prefix, const QString &controls)
{
    auto focus = [&](const char *name) { return QStringLiteral("edt") + controls + QString::fromLatin1(name); };
    RecordCheck check = requireText(e.xl, prefix, focus("XL"));
    // Each step runs only while every earlier one has passed, so check holds the first failure.
    if (check.ok())
        check = integerCode(e.xl, e.xlCode, codeXL, prefix, f.xl, focus("XL"));
    if (check.ok())
        check = requireText(e.xw, prefix + QStringLiteral("学位"), focus("XW"));
    if (check.ok())
        check = integerCode(e.xw, e.xwCode, codeXW, prefix + QStringLiteral("学位"), f.xw, focus("XW"));
    if (!check.ok())
        return check;
    // The graduation date is stored before the subject is checked, so a later failure still leaves
    // it in the record.
    f.bysj = formatProgramDate(e.bysj);
    // The first education's subject edit is spelled edtfirstSXZY.
    const QString sxzyControl = controls == QStringLiteral("First") ? QStringLiteral("edtfirstSXZY") : focus("SXZY");
    check = requireText(e.sxzy, prefix + QStringLiteral("所学专业"), sxzyControl);
    if (!check.ok())
        return check;
    // The subject column is text: it takes the code known with the shown name, otherwise the code
    // looked up in codeSXZY.
    f.sxzy = codeOfShownName(e.sxzy, e.sxzyCode, codeSXZY);
    check = requireText(e.byyx, prefix + QStringLiteral("毕业院校"), focus("BYYX"));
    if (!check.ok())
        return check;
    f.byyx = e.byyx.trimmed();
    check = requireText(e.zshm, prefix + QStringLiteral("证书号码"), focus("ZSHM"));
    if (!check.ok())
        return check;
    f.zshm = e.zshm.trimmed();
    return {};
}

} // namespace

bool isIdentityCard(const QString &documentTypeName) { return documentTypeName == QStringLiteral("身份证"); }

QString birthDateFromIdNumber(const QString &number)
{
    const QString n = number.trimmed();
    // Example: a 15-character number with 710923 at positions 6 to 11 gives 1971-09-23. An
    // 18-character number with 19710923 at positions 6 to 13 gives the same date.
    if (n.size() == 15)
        return QStringLiteral("19") + n.mid(6, 2) + QLatin1Char('-') + n.mid(8, 2) + QLatin1Char('-') + n.mid(10, 2);
    if (n.size() == 18)
        return n.mid(6, 4) + QLatin1Char('-') + n.mid(10, 2) + QLatin1Char('-') + n.mid(12, 2);
    return {};
}

QString identityCardQuestion(const QString &number)
{
    // A number of any other length, 15 characters included, returns empty without any check.
    if (number.size() != 18)
        return {};
    // Either fault produces a yes-or-no question that lets the user save the number anyway.
    switch (identityCardFault(number)) {
    case IdCardFault::CheckCharacter:
        return QStringLiteral("证件号码“") + number + QStringLiteral("”的校验码不对，请核对。是否仍要保存？");
    case IdCardFault::BirthDate:
        return QStringLiteral("证件号码“") + number + QStringLiteral("”中的出生日期不存在，请核对。是否仍要保存？");
    case IdCardFault::None:
        break;
    }
    return {};
}

RecordCheck takePersonEntry(const PersonEntry &e, TGrxx &grxx)
{
    RecordCheck check = requireText(e.xm, QStringLiteral("姓名"), QStringLiteral("edtXM"));
    if (!check.ok())
        return check;
    grxx.z_xm = e.xm.trimmed();
    // Radio index 0 is stored as 1 and index 1 as 2.
    grxx.z_xb = e.xbIndex + 1;

    check = requireText(e.mz, QStringLiteral("民族"), QStringLiteral("edtMZ"));
    if (check.ok())
        check = integerCode(e.mz, e.mzCode, codeMZ, QStringLiteral("民族"), grxx.z_mz, QStringLiteral("edtMZ"));
    if (check.ok())
        check = requireText(e.zjlx, QStringLiteral("证件类型"), QStringLiteral("edtZJLX"));
    if (check.ok())
        check = integerCode(e.zjlx, e.zjlxCode, codeZJLX, QStringLiteral("证件类型"), grxx.z_zjlx,
                            QStringLiteral("edtZJLX"));
    if (check.ok())
        check = requireText(e.zjhm, QStringLiteral("证件号码"), QStringLiteral("edtZJHM"));
    if (!check.ok())
        return check;
    // The rule applies only when the document type's shown name is 身份证, and the trimmed number's
    // length is counted with gbkLength.
    if (isIdentityCard(e.zjlx)) {
        const int length = gbkLength(e.zjhm.trimmed());
        if (length != 15 && length != 18)
            return {QStringLiteral("您未正确填写证件号码信息，请检查后填写"), QStringLiteral("错误"), MsgIcon::Error,
                    QStringLiteral("edtZJHM")};
    }
    // normalizedIdNumber receives the document type code set just above, so that code must be
    // taken first.
    grxx.z_zjhm = normalizedIdNumber(e.zjhm, grxx.z_zjlx);
    // The birth date comes from the date edit, not from the number.
    grxx.z_csrq = formatProgramDate(e.csrq);

    check = requireText(e.zzmm, QStringLiteral("政治面貌"), QStringLiteral("edtZZMM"));
    if (check.ok())
        check = integerCode(e.zzmm, e.zzmmCode, codeZZMM, QStringLiteral("政治面貌"), grxx.z_zzmm,
                            QStringLiteral("edtZZMM"));
    // Each photo has its own too-large message; a refusal stops the save before the educations are
    // taken.
    if (check.ok())
        check = takePhoto(e.personalPhoto, QStringLiteral("您选择的个人图片的大小超过300*400,请重新选择"),
                          grxx.PersonalPhoto, grxx.HasPersonalPhoto);
    if (check.ok())
        check = takePhoto(e.certificatePhoto, QStringLiteral("您选择的证件图片的大小超过300*400,请重新选择"),
                          grxx.CertificatePhoto, grxx.HasCertificatePhoto);
    if (check.ok())
        check = takeEducation({e.firstXl, e.firstXlCode, e.firstXw, e.firstXwCode, e.firstBysj, e.firstSxzy,
                               e.firstSxzyCode, e.firstByyx, e.firstZshm},
                              {grxx.z_first_xl, grxx.z_first_xw, grxx.z_first_bysj, grxx.z_first_sxzy,
                               grxx.z_first_byyx, grxx.z_first_zshm},
                              QStringLiteral("第一学历"), QStringLiteral("First"));
    if (check.ok())
        check = takeEducation(
            {e.lastXl, e.lastXlCode, e.lastXw, e.lastXwCode, e.lastBysj, e.lastSxzy, e.lastSxzyCode, e.lastByyx,
             e.lastZshm},
            {grxx.z_last_xl, grxx.z_last_xw, grxx.z_last_bysj, grxx.z_last_sxzy, grxx.z_last_byyx, grxx.z_last_zshm},
            QStringLiteral("最高学历"), QStringLiteral("Last"));
    if (!check.ok())
        return check;

    // The edit shows the confirmed unit's name; a text that is not that name
    // was typed and never confirmed, and would save another unit's code.
    check = requireText(e.gzdw, QStringLiteral("工作单位"), QStringLiteral("edtGZDW"));
    // The text is passed as empty, so a mismatch is reported the same way as an unfilled unit.
    if (check.ok() && e.gzdw != GetCodeName(grxx.z_gzdw, codeGZDW))
        check = requireText(QString(), QStringLiteral("工作单位"), QStringLiteral("edtGZDW"));
    if (!check.ok())
        return check;
    // All four supervising-unit codes are derived from the work unit's code alone and replace
    // whatever the record held.
    const SupervisingUnits units = deriveSupervisingUnits(grxx.z_gzdw);
    grxx.z_yijzgbm = units.yijzgbm;
    grxx.z_erjzgbm = units.erjzgbm;
    grxx.z_sanjzgbm = units.sanjzgbm;
    grxx.z_sijzgbm = units.sijzgbm;
    grxx.z_cjgzsj = formatProgramDate(e.cjgzsj);

    check = requireText(e.dwxz, QStringLiteral("单位性质"), QStringLiteral("edtDWXZ"));
    if (check.ok())
        check = integerCode(e.dwxz, e.dwxzCode, codeDWXZ, QStringLiteral("单位性质"), grxx.z_dwxz,
                            QStringLiteral("edtDWXZ"));
    if (check.ok())
        check = requireText(e.cszy, QStringLiteral("从事专业"), QStringLiteral("edtCSZY"));
    if (!check.ok())
        return check;
    // Like the subjects, the field of work is a text column: it takes the known code, otherwise
    // the one looked up in codeCSZY.
    grxx.z_cszy = codeOfShownName(e.cszy, e.cszyCode, codeCSZY);

    // The fixed phone and the mobile are required. The two spare numbers are optional, and the
    // remark is stored untrimmed.
    check = requireText(e.dh1, QStringLiteral("固定电话"), QStringLiteral("edtDH1"));
    if (!check.ok())
        return check;
    grxx.z_dh1 = e.dh1.trimmed();
    check = requireText(e.dh2, QStringLiteral("手机"), QStringLiteral("edtDH2"));
    if (!check.ok())
        return check;
    grxx.z_dh2 = e.dh2.trimmed();
    grxx.z_dh3 = e.dh3.trimmed();
    grxx.z_dh4 = e.dh4.trimmed();
    grxx.z_bz = e.bz;
    return {};
}

} // namespace kvam
