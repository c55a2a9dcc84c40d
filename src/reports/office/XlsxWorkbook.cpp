/*
 * Builds a workbook with libxlsxwriter in a private staging folder, then either copies it to a
 * chosen path or shows it through the office output helpers. Cell addresses arrive counted from 1,
 * are checked against the sheet limits, and are turned into the library's zero-based rows and
 * columns. A number format is set on a cell before its value and stays pending until setText or
 * setValue takes it. Merged ranges are remembered so that their top-left cell is written centred.
 * Each failure stores a message in m_error and returns false, and close ends all further writing.
 */
#include "reports/office/XlsxWorkbook.h"

#include "platform/VisibleText.h"
#include "reports/office/OfficeOutput.h"

#include <QFile>
#include <algorithm>
#include <xlsxwriter.h>

namespace kvam {

namespace {

// The size of an xlsx worksheet; isCell accepts rows 1 to MaxRows and columns 1 to MaxColumns.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
// A double holds every integer up to 2^53 exactly; larger ones go in as text.
constexpr qint64 ExactIntegerLimit = qint64(1) << 53;

QString libraryError(lxw_error error) { return QString::fromUtf8(lxw_strerror(error)); }

// A number the sheet stores without losing a digit.
bool isExactNumber(const QVariant &value)
{
    // Doubles and the integer types of 32 bits or less always fit a double exactly, so only the
    // 64-bit integer types need a range test.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    case QMetaType::LongLong:
        // The test is strict, so 2^53 itself is also written as text by setValue.
        return qAbs(value.toLongLong()) < ExactIntegerLimit;
    case QMetaType::ULongLong:
        return value.toULongLong() < quint64(ExactIntegerLimit);
    default:
        return false;
    }
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QString &sheetName, Mode mode) : m_mode(mode)
{
    // On each early return no sheet is added, so later calls fail in isWritable and m_error keeps
    // the reason given here.
    if (!m_staging.isValid()) {
        fail(QStringLiteral("cannot create a staging folder: %1").arg(m_staging.errorString()));
        return;
    }
    m_stagedFile = QFile::encodeName(m_staging.filePath(QStringLiteral("book.xlsx")));
    // Kept as a member so that the tmpdir pointer in options stays valid as long as this object.
    // The library's temporary files then go into the staging folder too.
    m_tmpdir = QFile::encodeName(m_staging.path());
    lxw_workbook_options options{};
    // In constant-memory mode, the library writes each row out once a later row is started; reach
    // enforces the row order this requires.
    options.constant_memory = mode == Mode::ConstantMemory;
    options.tmpdir = m_tmpdir.data();
    m_book = workbook_new_opt(m_stagedFile.constData(), &options);
    if (!m_book) {
        fail(QStringLiteral("cannot create a workbook"));
        return;
    }
    addSheet(sheetName);
}

XlsxWorkbook::~XlsxWorkbook()
{
    if (m_book)
        lxw_workbook_free(m_book);
}

// The name is validated first so that a bad name reports the library's reason. The new sheet
// becomes the target of all later calls, the per-sheet row, pending-format and merge state starts
// afresh, and m_sheetName keeps the UTF-8 name for chart ranges.
bool XlsxWorkbook::addSheet(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    if (const lxw_error error = workbook_validate_sheet_name(m_book, utf8.constData()))
        return fail(QStringLiteral("worksheet name \"%1\": %2").arg(name, libraryError(error)));
    lxw_worksheet *sheet = workbook_add_worksheet(m_book, utf8.constData());
    if (!sheet)
        return fail(QStringLiteral("cannot add the worksheet \"%1\"").arg(name));
    m_sheet = sheet;
    m_sheetName = utf8;
    m_currentRow = 0;
    m_pendingCell = 0;
    m_pendingFormats.clear();
    m_merges.clear();
    return true;
}

// Once a new sheet is added, nothing more can be written to the previous one, since m_sheet moves
// on.
bool XlsxWorkbook::addWorksheet(const QString &name) { return isWritable() && addSheet(name); }

// Keeps only the latest message, replacing any earlier one.
bool XlsxWorkbook::fail(const QString &text)
{
    m_error = text;
    return false;
}

// Only after close does it set a message of its own; otherwise it leaves the one already stored.
bool XlsxWorkbook::isWritable()
{
    // A workbook that could not be created keeps the reason in m_error.
    if (!m_sheet)
        return m_written ? fail(QStringLiteral("the workbook has been written already")) : false;
    return true;
}

bool XlsxWorkbook::isCell(int row, int column)
{
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        return fail(QStringLiteral("cell (%1, %2) is outside the worksheet").arg(row).arg(column));
    return true;
}

// Runs before every cell write. In constant-memory mode, an earlier row is refused, and moving to
// a later row drops the pending formats of the row just left, since those cells can no longer be
// written.
bool XlsxWorkbook::reach(int row, int column)
{
    if (!isWritable() || !isCell(row, column))
        return false;
    if (m_mode == Mode::ConstantMemory) {
        if (row < m_currentRow)
            return fail(QStringLiteral("row %1 has gone to disk already: rows are written in order").arg(row));
        if (row > m_currentRow) {
            m_currentRow = row;
            m_pendingCell = 0;
            m_pendingFormats.clear();
        }
    }
    return true;
}

lxw_format *XlsxWorkbook::formatOf(int numberFormat, bool centred)
{
    // With no number format and no centring, cells take the library's default format.
    if (numberFormat < 0 && !centred)
        return nullptr;
    // Each pair of number format index and centring gets its own slot: index -1 maps to slots 0
    // and 1, index 0 to 2 and 3, and index 3 centred to 9. Each combination is created once and
    // then reused.
    const size_t id = size_t(numberFormat + 1) * 2 + (centred ? 1 : 0);
    if (id < m_formats.size() && m_formats[id])
        return m_formats[id];
    lxw_format *format = workbook_add_format(m_book);
    // "@" is the spreadsheet's built-in text format, number 49.
    if (numberFormat >= 0 && m_numberFormats[numberFormat] == QLatin1String("@"))
        format_set_num_format_index(format, 49);
    else if (numberFormat >= 0)
        format_set_num_format(format, m_numberFormats[numberFormat].toUtf8().constData());
    if (centred) {
        format_set_align(format, LXW_ALIGN_CENTER);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    }
    if (id >= m_formats.size())
        m_formats.resize(id + 1, nullptr);
    m_formats[id] = format;
    return format;
}

bool XlsxWorkbook::setNumberFormat(int row, int column, const QString &format)
{
    if (!reach(row, column))
        return false;
    // Lists give every cell the same format: hashing it each time would cost
    // more than writing the cell.
    if (m_lastNumberFormat < 0 || m_numberFormats[size_t(m_lastNumberFormat)] != format) {
        // A new format is appended and indexed by its position, which is the index formatOf uses
        // for its slot.
        auto known = m_numberFormatIndex.constFind(format);
        if (known == m_numberFormatIndex.constEnd()) {
            m_numberFormats.push_back(format);
            known = m_numberFormatIndex.insert(format, int(m_numberFormats.size()) - 1);
        }
        m_lastNumberFormat = *known;
    }
    const quint64 cell = key(row, column);
    // Only one pending cell is held outside the map; when a different cell gets a format, the
    // previous one moves into m_pendingFormats. Setting a format again for a cell replaces the
    // earlier one, including one already in the map.
    if (m_pendingCell && m_pendingCell != cell)
        m_pendingFormats.insert(m_pendingCell, m_pendingFormat);
    if (!m_pendingFormats.isEmpty())
        m_pendingFormats.remove(cell);
    m_pendingCell = cell;
    m_pendingFormat = m_lastNumberFormat;
    return true;
}

// Hands over the format set for the cell and forgets it, so a second write to the same cell
// without a new setNumberFormat gets none. -1 means no format was set.
int XlsxWorkbook::takePendingFormat(quint64 cell)
{
    if (m_pendingCell == cell) {
        m_pendingCell = 0;
        return m_pendingFormat;
    }
    if (m_pendingFormats.isEmpty())
        return -1;
    const auto pending = m_pendingFormats.constFind(cell);
    if (pending == m_pendingFormats.constEnd())
        return -1;
    const int format = *pending;
    m_pendingFormats.erase(pending);
    return format;
}

const char *XlsxWorkbook::utf8(const QVariant &value)
{
    const QString text = value.toString();
    // Sized for the encoder's worst case plus a terminating zero. The returned pointer holds only
    // until m_text is next written, by this method or by wellFormed.
    m_text.resize(m_encoder.requiredSpace(text.size()) + 1);
    char *end = m_encoder.appendToBuffer(m_text.data(), text);
    *end = '\0';
    return m_text.constData();
}

const char *XlsxWorkbook::wellFormed(const char *utf8)
{
    const QByteArrayView bytes(utf8);
    // Valid UTF-8 passes through as it is; otherwise, the result of validUtf8 is kept in m_text
    // and returned in its place.
    if (isValidUtf8(bytes))
        return utf8;
    m_text = validUtf8(bytes);
    return m_text.constData();
}

lxw_format *XlsxWorkbook::cellFormat(int row, int column, int *numberFormat)
{
    *numberFormat = takePendingFormat(key(row, column));
    bool centred = false;
    // A cell is centred only when it is the top-left cell of a recorded merge; the scan runs over
    // every merge of the sheet.
    for (const Range &merge : m_merges)
        centred = centred || (merge.firstRow == row && merge.firstColumn == column);
    return formatOf(*numberFormat, centred);
}

bool XlsxWorkbook::setText(int row, int column, const char *utf8)
{
    if (!reach(row, column))
        return false;
    int numberFormat = -1;
    lxw_format *format = cellFormat(row, column, &numberFormat);
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(column - 1);
    lxw_error error = LXW_NO_ERROR;
    if (utf8)
        error = worksheet_write_string(m_sheet, r, c, wellFormed(utf8), format);
    else if (format)
        error = worksheet_write_blank(m_sheet, r, c, format);
    if (error)
        return fail(QStringLiteral("cell (%1, %2): %3").arg(row).arg(column).arg(libraryError(error)));
    return true;
}

bool XlsxWorkbook::setValue(int row, int column, const QVariant &value)
{
    if (!reach(row, column))
        return false;
    int numberFormat = -1;
    lxw_format *format = cellFormat(row, column, &numberFormat);
    // Under the text format "@", booleans and numbers are written as strings, so the sheet holds
    // them as text.
    const bool asText = numberFormat >= 0 && m_numberFormats[numberFormat] == QLatin1String("@");
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(column - 1);

    lxw_error error = LXW_NO_ERROR;
    if (value.isNull()) {
        if (format)
            error = worksheet_write_blank(m_sheet, r, c, format);
    } else if (!asText && value.typeId() == QMetaType::Bool) {
        error = worksheet_write_boolean(m_sheet, r, c, value.toBool(), format);
    } else if (!asText && isExactNumber(value)) {
        error = worksheet_write_number(m_sheet, r, c, value.toDouble(), format);
    } else {
        error = worksheet_write_string(m_sheet, r, c, utf8(value), format);
    }
    if (error)
        return fail(QStringLiteral("cell (%1, %2): %3").arg(row).arg(column).arg(libraryError(error)));
    return true;
}

bool XlsxWorkbook::mergeAndCentre(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    // The corners may come in either order; they are put in order before the overlap test.
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    if (firstColumn > lastColumn)
        std::swap(firstColumn, lastColumn);
    if (!isWritable())
        return false;
    for (const Range &m : m_merges) {
        // Ranges overlap when both their rows and their columns overlap. For example, (1, 1)-(2,
        // 3) and (2, 3)-(4, 4) share cell (2, 3), so the second is refused.
        if (firstRow <= m.lastRow && m.firstRow <= lastRow && firstColumn <= m.lastColumn
            && m.firstColumn <= lastColumn)
            return fail(QStringLiteral("the range (%1, %2)-(%3, %4) overlaps a merged range")
                            .arg(firstRow)
                            .arg(firstColumn)
                            .arg(lastRow)
                            .arg(lastColumn));
    }
    // Reaching the last corner also moves the constant-memory row to lastRow, so in that mode the
    // rows from firstRow up to lastRow - 1 cannot be written afterwards.
    if (!reach(firstRow, firstColumn) || !reach(lastRow, lastColumn))
        return false;
    m_merges.push_back({firstRow, firstColumn, lastRow, lastColumn});
    lxw_format *format = formatOf(-1, true);
    // A range of one cell is not merged; it is written as a centred blank.
    const lxw_error error =
        firstRow == lastRow && firstColumn == lastColumn
            ? worksheet_write_blank(m_sheet, lxw_row_t(firstRow - 1), lxw_col_t(firstColumn - 1), format)
            : worksheet_merge_range(m_sheet, lxw_row_t(firstRow - 1), lxw_col_t(firstColumn - 1),
                                    lxw_row_t(lastRow - 1), lxw_col_t(lastColumn - 1), "", format);
    if (error)
        return fail(QStringLiteral("cannot merge the range: %1").arg(libraryError(error)));
    return true;
}

bool XlsxWorkbook::setColumnWidth(int column, double width)
{
    if (!isWritable())
        return false;
    if (column < 1 || column > MaxColumns)
        return fail(QStringLiteral("column %1 is outside the worksheet").arg(column));
    const lxw_col_t c = lxw_col_t(column - 1);
    if (const lxw_error error = worksheet_set_column(m_sheet, c, c, width, nullptr))
        return fail(QStringLiteral("column %1: %2").arg(column).arg(libraryError(error)));
    return true;
}

bool XlsxWorkbook::setPrintSetup(Orientation orientation, Paper paper, int pagesWide)
{
    if (!isWritable())
        return false;
    if (orientation == Orientation::Landscape)
        worksheet_set_landscape(m_sheet);
    else
        worksheet_set_portrait(m_sheet);
    // The Paper value goes to the library as its paper index unchanged.
    worksheet_set_paper(m_sheet, uint8_t(paper));
    if (pagesWide > 0)
        worksheet_fit_to_pages(m_sheet, uint16_t(std::min(pagesWide, 65535)), 0);
    return true;
}

bool XlsxWorkbook::repeatRows(int firstRow, int lastRow)
{
    if (!isWritable() || !isCell(firstRow, 1) || !isCell(lastRow, 1))
        return false;
    if (const lxw_error error = worksheet_repeat_rows(m_sheet, lxw_row_t(firstRow - 1), lxw_row_t(lastRow - 1)))
        return fail(
            QStringLiteral("cannot repeat rows %1 to %2: %3").arg(firstRow).arg(lastRow).arg(libraryError(error)));
    return true;
}

bool XlsxWorkbook::freezeRows(int rows)
{
    // Row rows + 1 must lie on the sheet, so rows can run from 0 to MaxRows - 1.
    if (!isWritable() || !isCell(rows + 1, 1))
        return false;
    worksheet_freeze_panes(m_sheet, lxw_row_t(rows), 0);
    return true;
}

bool XlsxWorkbook::setAutofilter(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (!isWritable() || !isCell(firstRow, firstColumn) || !isCell(lastRow, lastColumn))
        return false;
    if (const lxw_error error = worksheet_autofilter(m_sheet, lxw_row_t(firstRow - 1), lxw_col_t(firstColumn - 1),
                                                     lxw_row_t(lastRow - 1), lxw_col_t(lastColumn - 1)))
        return fail(QStringLiteral("cannot set the filter: %1").arg(libraryError(error)));
    return true;
}

bool XlsxWorkbook::insertStackedBarChart(const XlsxBarChart &spec)
{
    if (!isWritable())
        return false;
    if (m_mode == Mode::ConstantMemory)
        return fail(QStringLiteral("a chart cannot read cells that have gone to disk"));
    // The heading must sit above the categories, and the category column left of the series. For
    // example, heading row 1, categories in rows 2 to 5 of column 1, and series in columns 2 to 4
    // give four bars of three parts each.
    if (!isCell(spec.headingRow, spec.categoryColumn) || !isCell(spec.lastRow, spec.lastSeriesColumn)
        || !isCell(spec.anchorRow, spec.anchorColumn) || spec.firstRow <= spec.headingRow
        || spec.firstRow > spec.lastRow || spec.firstSeriesColumn <= spec.categoryColumn
        || spec.firstSeriesColumn > spec.lastSeriesColumn || spec.width < 1 || spec.height < 1)
        return fail(QStringLiteral("the chart's cells or size make no chart"));

    lxw_chart *chart = workbook_add_chart(m_book, LXW_CHART_BAR_STACKED);
    if (!chart)
        return fail(QStringLiteral("cannot add a chart"));
    // The ranges name the current sheet, so the chart reads cells from the sheet it is placed on.
    const char *sheet = m_sheetName.constData();
    const auto row = [](int r) { return lxw_row_t(r - 1); };
    const auto col = [](int c) { return lxw_col_t(c - 1); };
    // Each series column becomes one stacked part. Every part uses the category column for its
    // labels and takes its name from the heading cell.
    for (int c = spec.firstSeriesColumn; c <= spec.lastSeriesColumn; ++c) {
        lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
        chart_series_set_categories(series, sheet, row(spec.firstRow), col(spec.categoryColumn), row(spec.lastRow),
                                    col(spec.categoryColumn));
        chart_series_set_values(series, sheet, row(spec.firstRow), col(c), row(spec.lastRow), col(c));
        chart_series_set_name_range(series, sheet, row(spec.headingRow), col(c));
    }
    const QByteArray title = spec.title.toUtf8();
    chart_title_set_name(chart, title.constData());
    // In a bar chart the library's y axis holds the categories, listed
    // bottom up; reversed, the first is on top, and the values stay below.
    chart_axis_set_reverse(chart->y_axis);
    chart_axis_set_crossing_max(chart->y_axis);
    const QByteArray valueAxis = spec.valueAxisName.toUtf8();
    if (!valueAxis.isEmpty())
        chart_axis_set_name(chart->x_axis, valueAxis.constData());
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);

    // libxlsxwriter's default chart is 480 by 288 pixels.
    lxw_chart_options options{};
    // For example, a 720 by 360 chart gives scales of 1.5 and 1.25.
    options.x_scale = spec.width / 480.0;
    options.y_scale = spec.height / 288.0;
    if (const lxw_error error =
            worksheet_insert_chart_opt(m_sheet, row(spec.anchorRow), col(spec.anchorColumn), chart, &options))
        return fail(QStringLiteral("cannot place the chart: %1").arg(libraryError(error)));
    return true;
}

bool XlsxWorkbook::close()
{
    if (!isWritable())
        return false;
    const lxw_error error = workbook_close(m_book);
    // Both pointers are cleared and m_written is set whatever the result, so every later call
    // fails in isWritable.
    m_book = nullptr;
    m_sheet = nullptr;
    m_written = true;
    if (error)
        return fail(QStringLiteral("cannot write the workbook: %1").arg(libraryError(error)));
    return true;
}

bool XlsxWorkbook::saveAs(const QString &path)
{
    // Only the first of saveAs and makeVisible can succeed, since close refuses a workbook that
    // has been written. The staged file is copied, not moved.
    return close() && publishDocument(QFile::decodeName(m_stagedFile), path, &m_error);
}

bool XlsxWorkbook::makeVisible()
{
    // The suffix names the copy under the temp folder, which showDocument then opens.
    return close() && showDocument(QFile::decodeName(m_stagedFile), QStringLiteral(".xlsx"), &m_error);
}

} // namespace kvam
