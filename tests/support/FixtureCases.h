#pragma once

// The frozen fixture cases of tests/data/<kind>/<case>/: one folder a case
// with its input and its expected result (see tests/data/README.txt).

#include <QByteArray>
#include <QSettings>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

namespace kvam::test {

// One QTest row a case folder of tests/data/<kind>, named after it, with
// the column "folder" (the case folder's path). Call from a _data() function.
void addFixtureRows(const QString &kind);

// The case's case.ini.
std::unique_ptr<QSettings> caseSettings(const QString &folder);

// The committed bytes of a file of the case; a null array when it is missing.
QByteArray fixtureBytes(const QString &folder, const QString &name);

// Puts the applicants the case starts from (case.ini's start) into db's
// grjbxx00; nothing for "empty database". False with *error when refused.
bool insertStartingRows(const QString &folder, QSqlDatabase db, QString *error);

// Compares actual with the committed expected file name of the case. On a
// difference (or a missing file) returns the first differing line, and
// writes actual to $KVAM_FIXTURE_ACTUAL/<kind>/<case>/<name> when that is
// set, for a person to read and, only when right, to commit.
QString fixtureDifference(const QString &folder, const QString &name, const QByteArray &actual);

} // namespace kvam::test
