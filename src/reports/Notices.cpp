/*
 * Builds the qualification notices into one DocxDocument. buildNotices walks every unit and series
 * pair. For each pair, gatherNoticeNames runs one parameterised query per level over a single
 * ReportQuery connection and collects the results into a NoticeNames, and typeNotice types a page
 * from them, followed by a page break. Progress is reported after each page. A failed page break
 * or a stop request ends both loops before the document is delivered.
 */
#include "reports/Notices.h"

#include "app/Progress.h"
#include "app/untGlobal.h"
#include "reports/ReaderNameOrder.h"
#include "reports/ReportQuery.h"
#include "reports/office/DocxDocument.h"

#include <QSqlError>

namespace kvam {

namespace {

using Align = DocxDocument::Alignment;

const QString connectionName = QStringLiteral("kvam-notice");
const QString progressCaption = QStringLiteral("正在生成任职资格通知,请等待");

// Indexed by unitLevel: 0 filters on z_yijzgbm and 3 on z_sijzgbm. Any other level has no column
// here.
const char *const unitColumns[] = {"z_yijzgbm", "z_erjzgbm", "z_sanjzgbm", "z_sijzgbm"};

bool hasUnitColumn(int unitLevel) { return unitLevel >= 0 && unitLevel < int(std::size(unitColumns)); }

// Appends one level's lines to names; false with *error set on a failure.
bool gatherLevel(ReportQuery &query, const QString &statement, const QList<std::pair<QString, QString>> &parameters,
                 const QString &levelName, NoticeNames &names, QString *error)
{
    // gatherNoticeNames passes an empty statement when unitLevel has no unit column.
    if (statement.isEmpty()) {
        *error = QStringLiteral("a unit of this level has no unit column to select by");
        return false;
    }
    if (!query.open(statement, parameters)) {
        *error = query.error();
        return false;
    }
    QSqlQuery &rows = query.rows();
    QStringList found;
    while (rows.next())
        found << rows.value(0).toString();
    // The rows are used only when the query reports no error after reading. On an error, names is
    // left untouched.
    if (rows.lastError().isValid()) {
        *error = rows.lastError().text();
        return false;
    }
    // The statement sorts by code point; readers expect pinyin order.
    sortNamesForReaders(found);
    // The heading line: a level named A with three rows gives "A(3名):" followed by a carriage
    // return.
    names.levelList += levelName + u'(' + QString::number(query.count()) + QStringLiteral("名):\r");
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (i == 0)
            names.first = found.at(i);
        ++names.count;
        // The names are joined with 、 and the one at position query.count() - 1 ends with 。, so
        // three names X, Y, Z give "X、Y、Z。".
        names.levelList += found.at(i) + (i + 1 == query.count() ? QStringLiteral("。") : QStringLiteral("、"));
    }
    names.levelList += u'\r';
    return true;
}

void typeAligned(DocxDocument &doc, const QString &text, Align alignment)
{
    doc.typeText(text + u'\r');
    doc.setParagraphAlignment(doc.paragraphCount() - 1, alignment);
}

// Fixed texts black and values red, alternately, starting with the colour
// given.
void typePieces(DocxDocument &doc, const QStringList &pieces, bool firstRed)
{
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Even indices take the colour given by firstRed. With false, pieces 0, 1, 2 come out
        // black, red, black.
        doc.setColour((i % 2 == 0) == firstRed ? DocxDocument::Red : DocxDocument::Black);
        doc.typeText(pieces.at(i));
    }
    // Closes the line as its own paragraph so the caller can align it as the last paragraph.
    doc.typeParagraph();
}

void setCharacterFormat(DocxDocument &doc, double points)
{
    doc.setFontName(QStringLiteral("宋体"));
    doc.setFontSize(points);
    doc.setBold(true);
}

void typeNotice(DocxDocument &doc, const QString &unit, const QString &series, const NoticeNames &names)
{
    const QString n = QString::number(names.count);
    // The letterhead placeholder uses 100-point type with scaling 33; scaling goes back to 100 for
    // the number line.
    setCharacterFormat(doc, 100);
    doc.setScaling(33);
    typeAligned(doc, QStringLiteral("[#1文件标头]"), Align::Centre);

    setCharacterFormat(doc, 24);
    // Underline is on only for the number line and is turned off again before the title.
    doc.setUnderline(1);
    doc.setScaling(100);
    typeAligned(doc, QStringLiteral("[#2发文文号]"), Align::Centre);

    setCharacterFormat(doc, 24);
    doc.setUnderline(0);
    typePieces(doc,
               {QStringLiteral("关于"), names.first, QStringLiteral("等"), n, QStringLiteral("名同志"), series,
                QStringLiteral("专业技术职务任职资格的通知")},
               false);
    // Centres the title paragraph that typePieces just closed.
    doc.setParagraphAlignment(doc.paragraphCount() - 1, Align::Centre);

    setCharacterFormat(doc, 18);
    // The unit name is data, so its whole line is red.
    doc.setColour(DocxDocument::Red);
    typeAligned(doc, unit + u':', Align::Left);

    setCharacterFormat(doc, 18);
    // Starting red puts every value, that is the name, the count and the series twice, on an even
    // index, with the fixed texts black between them.
    typePieces(doc,
               {names.first, QStringLiteral("等"), n, QStringLiteral("名同志参加XXXX年XX月XX日进行的Norvale省"), series,
                QStringLiteral("评审委员会通过评审，取得"), series,
                QStringLiteral("专业技术职务任职资格，具体名单如下：")},
               true);

    setCharacterFormat(doc, 18);
    doc.setColour(DocxDocument::Black);
    // levelList already holds its own line breaks, so it is typed in one go.
    doc.typeText(names.levelList);

    setCharacterFormat(doc, 18);
    // setCharacterFormat does not set the colour, so black is set again after the red pieces.
    doc.setColour(DocxDocument::Black);
    typeAligned(doc, QStringLiteral("[#3发文单位]"), Align::Right);
    setCharacterFormat(doc, 18);
    doc.setColour(DocxDocument::Black);
    typeAligned(doc, QStringLiteral("[#4发文日期]"), Align::Right);
}

void setUpPage(DocxDocument &doc)
{
    doc.setProofingWhileTyping(false);
    doc.setPaperSize(2);
    doc.setOrientation(DocxDocument::Orientation::Portrait);
    // Side margins are 2 cm and top and bottom 3 cm, converted to points.
    doc.setLeftMargin(DocxDocument::centimetresToPoints(2));
    doc.setRightMargin(DocxDocument::centimetresToPoints(2));
    doc.setTopMargin(DocxDocument::centimetresToPoints(3));
    doc.setBottomMargin(DocxDocument::centimetresToPoints(3));
}

} // namespace

// For unitLevel 1, off the server, the lines are the select, the flags, "and z_erjzgbm = :p_dwbm",
// the series and level conditions and "order by z_xm", joined by CRLF. On the server, the order
// asks for collation "C" with nulls first.
QString noticeNameStatement(int unitLevel, bool onServer)
{
    QStringList lines{QStringLiteral("select z_xm from grjbxx00 "),
                      QStringLiteral(" where z_shbz=1 and z_psbz=1 and z_zkbz=1 ")};
    if (hasUnitColumn(unitLevel))
        lines << QStringLiteral(" and %1 = :p_dwbm").arg(QString::fromLatin1(unitColumns[unitLevel]));
    lines << QStringLiteral(" and z_sbxl = :p_psxl") << QStringLiteral(" and z_sbdj = :p_sbdj")
          << (onServer ? QStringLiteral(" order by z_xm COLLATE \"C\" NULLS FIRST") : QStringLiteral(" order by z_xm"));
    return lines.join(QStringLiteral("\r\n"));
}

NoticeNames gatherNoticeNames(const NoticeItem &unit, const NoticeItem &series, const QList<NoticeItem> &levels,
                              int unitLevel)
{
    // Without a unit column the query would name the applicants of every
    // unit: each level fails instead.
    NoticeNames names;
    ReportQuery query(connectionName);
    // The statement is built once; across the levels only the :p_sbdj value changes.
    const QString statement = hasUnitColumn(unitLevel) ? noticeNameStatement(unitLevel, query.onServer()) : QString();
    for (const NoticeItem &level : levels) {
        // Each level works on a copy that replaces names only when gatherLevel succeeds.
        NoticeNames gathered = names;
        QString error;
        if (gatherLevel(query, statement,
                        {{QStringLiteral(":p_dwbm"), unit.code},
                         {QStringLiteral(":p_psxl"), series.code},
                         {QStringLiteral(":p_sbdj"), level.code}},
                        level.name, gathered, &error))
            names = gathered;
        else
            names.failures << Failure{QStringLiteral("进行数据组合时错误"), error};
    }
    return names;
}

ReportOutcome buildNotices(const NoticeSelection &selection, const QString &savePath)
{
    ReportOutcome outcome;
    DocxDocument doc;
    setUpPage(doc);
    // The product is taken as qint64, so a large number of units times series cannot overflow an
    // int: 3 units and 2 series give 6 steps.
    const qint64 total = qint64(selection.units.size()) * selection.series.size();
    qint64 step = 0;
    bool cancelled = false;
    bool ok = true;
    for (const NoticeItem &unit : selection.units) {
        for (const NoticeItem &series : selection.series) {
            ++step;
            const NoticeNames names = gatherNoticeNames(unit, series, selection.levels, selection.unitLevel);
            outcome.failures << names.failures;
            typeNotice(doc, unit.name, series.name, names);
            // A page break follows every notice, the last one included.
            ok = doc.insertPageBreak();
            // Step 3 of 6 reports the nearest percent of 3 over 6, that is 50.
            if (!ok || reportStopRequested(NearestPercent(step, total), progressCaption)) {
                // A failed page break leaves cancelled false and counts as a failure; a stop
                // request with the break done counts as a cancel.
                cancelled = ok;
                break;
            }
        }
        // Ends the outer loop too, so no further unit is started.
        if (!ok || cancelled)
            break;
    }
    // Progress is reset on every path before the document is delivered or the failure is recorded.
    ShowProgress(-1, QString());
    // Delivery is skipped when a page break failed. Both cases report doc.errorString(), and a
    // cancelled build still delivers the pages already typed.
    if (!ok || !deliverDocument(doc, savePath)) {
        outcome.failures << Failure{QStringLiteral("无法生成任职资格通知"), doc.errorString()};
        outcome.end = ReportEnd::Failed;
    } else {
        outcome.end = cancelled ? ReportEnd::Cancelled : ReportEnd::Finished;
    }
    return outcome;
}

} // namespace kvam
