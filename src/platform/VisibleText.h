#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text from outside (names, package file names, the words of a library about
// a package) on its way into a log line or onto a terminal: a character that
// would end the line, move the cursor, change colours or turn the writing
// direction is written visibly escaped instead, so one log line stays one
// record and a terminal shows what the text holds.
namespace kvam {

// CR as \r, LF as \n, other control characters (C0 but the tab, DEL, C1) as
// \xHH, line and paragraph separators and the direction controls as \uHHHH.
QString visibleText(const QString &text);
// The same, keeping LF: for a message of several lines that the program
// composed itself.
QString visibleLines(const QString &text);
// A file name for such text: every character visibleText() would escape
// becomes '_'.
QString safeFileName(const QString &text);

// Appends UTF-8 bytes to out escaped as visibleText() escapes them (a tab
// too, as \t, when escapeTab), every ill-formed sequence as U+FFFD: one pass
// over the bytes, for output that streams many rows.
void appendVisibleUtf8(QByteArray &out, QByteArrayView bytes, bool escapeTab);
// How many bytes at the start of bytes appendVisibleUtf8() keeps as they are.
qsizetype visibleUtf8Prefix(QByteArrayView bytes, bool escapeTab);

// True when bytes are well-formed UTF-8.
bool isValidUtf8(QByteArrayView bytes);
// bytes with every ill-formed sequence replaced by U+FFFD.
QByteArray validUtf8(QByteArrayView bytes);

} // namespace kvam
