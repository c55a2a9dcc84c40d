/*
 * Shared sample data for the editor tests: one applicant's editor fields, the matching wizard
 * fields and the codes its picks would have left in a TGrxx record. Photos are made in memory as
 * JPEG bytes, so nothing here needs a picture file. tst_personeditor fills the wizard from
 * sampleDetails, the editor from sampleEntry and CurGrxx from presetPickedCodes, then compares
 * what was stored.
 */
#pragma once

#include "data/CodeCache.h"
#include "edit/ApplicationDetails.h"
#include "edit/PersonEntry.h"

#include <QBuffer>
#include <QImage>

// A complete new applicant in the sample code tables, as the editor and the
// wizard would show it, with the codes its picks wrote into the record.
namespace kvam::test {

// Encodes a single-colour image of the given size as JPEG bytes, so a test can choose the exact
// pixel size the editor checks.
inline QByteArray jpegOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If encoding fails, the returned array is empty.
    image.save(&buffer, "JPEG");
    return bytes;
}

inline ApplicationDetails sampleDetails()
{
    // The values fill zg, dj, zy, jsfs, jsj, wy and jszg, then the date zgsj; the last four
    // members are left default.
    return {QStringLiteral("高级工程师"),
            QStringLiteral("副高级"),
            QStringLiteral("机械设计制造"),
            QStringLiteral("正常晋升"),
            QStringLiteral("合格"),
            QStringLiteral("免试"),
            QStringLiteral("工程师"),
            QDate(2015, 3, 1),
            {},
            {},
            {},
            {}};
}

inline PersonEntry sampleEntry()
{
    PersonEntry e;
    // The spaces around the value are part of the sample.
    e.xm = QStringLiteral(" 李四 ");
    e.xbIndex = 1;
    e.mz = QStringLiteral("回族");
    e.zjlx = QStringLiteral("身份证");
    e.zjhm = QStringLiteral("110101198001011232");
    e.csrq = QDate(1980, 1, 1);
    e.zzmm = QStringLiteral("群众");
    // 300 by 400 matches the size limit in the editor's refusal message, so this photo sits
    // exactly at the limit.
    e.personalPhoto = jpegOfSize(300, 400);
    e.certificatePhoto = jpegOfSize(120, 80);
    e.firstXl = QStringLiteral("大学本科毕业");
    e.firstXw = QStringLiteral("学士学位");
    e.firstBysj = QDate(2002, 7, 1);
    e.firstSxzy = QStringLiteral("信息安全");
    e.firstByyx = QStringLiteral("北岭大学");
    e.firstZshm = QStringLiteral("A001");
    e.lastXl = QStringLiteral("硕士研究生毕业");
    e.lastXw = QStringLiteral("硕士学位");
    e.lastBysj = QDate(2005, 7, 1);
    e.lastSxzy = QStringLiteral("信息安全");
    e.lastByyx = QStringLiteral("河西大学");
    e.lastZshm = QStringLiteral("B002");
    e.gzdw = QStringLiteral("计算机科学与技术学院");
    e.cjgzsj = QDate(2005, 8, 1);
    e.dwxz = QStringLiteral("机关");
    e.cszy = QStringLiteral("机电一体化");
    e.dh1 = QStringLiteral("08711234567");
    e.dh2 = QStringLiteral("13900000000");
    // The line break and the trailing space are kept; newRecordIsSavedThroughTheForm expects them
    // back unchanged after the record is reopened.
    e.bz = QStringLiteral("第一行\n第二行 ");
    return e;
}

// The codes the picks and the unit entry wrote for sampleEntry().
inline void presetPickedCodes(TGrxx &grxx)
{
    grxx.z_sbzg = QStringLiteral("0102");
    grxx.z_sbxl = QStringLiteral("01");
    grxx.z_sbzy = QStringLiteral("010101");
    grxx.z_xrjszg = QStringLiteral("0103");
    // The same 16-digit code the unit tests file at level 3, so its fourth level stays empty.
    grxx.z_gzdw = QStringLiteral("1101100120010000");
}

} // namespace kvam::test
