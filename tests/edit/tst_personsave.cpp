/*
 * Exercises savePersonRecord and loadPersonRecord against one test database that every test
 * function shares. initTestCase builds the directory and loads the code tables. init resets the
 * in-memory record, the old key and the question log before each function and each data row. The
 * save helper passes a callback that logs every question and answers with m_answer. Edit mode 0
 * inserts and mode 1 updates the row keyed by m_oldZjhm; a successful save moves m_oldZjhm to the
 * stored number, so consecutive saves in one function act on the same person.
 */
#include "edit/PersonFixture.h"
#include "edit/PersonLoad.h"
#include "edit/PersonSave.h"
#include "support/CodeTables.h"
#include "support/TestAppDir.h"

#include <QSqlQuery>
#include <QTest>

using namespace kvam;

class TestPersonSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void newRecordIsInsertedWhole();
    void duplicateNumberWritesNothing();
    void existingRecordIsUpdatedByItsOldNumber();
    void insertedRecordIsTheOneALaterUpdateWrites();
    void updateThatFindsNoRowIsAFailure();
    void knownCodeStandsForASharedName_data();
    void knownCodeStandsForASharedName();
    void identityNumberIsStoredNormalised_data();
    void identityNumberIsStoredNormalised();
    void numberStoredInAnOlderFormIsTheSamePerson();
    void faultyIdentityCardAsksBeforeSaving_data();
    void faultyIdentityCardAsksBeforeSaving();
    void checksStopAtTheFirstFault_data();
    void checksStopAtTheFirstFault();
    void identityCardLength_data();
    void identityCardLength();
    void birthDateFromIdNumber_data();
    void birthDateFromIdNumber();
    void storedPhotos_data();
    void storedPhotos();
    void noPictureIsStoredEmptyAndReadAsNone();

private:
    PersonSave save(int editMode, const PersonEntry &entry, const ApplicationDetails &details = test::sampleDetails());
    QVariant column(const QString &zjhm, const char *column);

    // Created once in initTestCase and deleted in cleanupTestCase, so rows a function writes stay
    // for later functions unless it deletes them.
    test::TestAppDir *m_dir = nullptr;
    // Lowest z_zjhm present at start, used wherever a test needs a number that another row already
    // holds.
    QString m_existing;
    // Key that a mode-1 save updates; a successful write replaces it with the stored number, and
    // the failed writes tested here leave it unchanged.
    QString m_oldZjhm;
    // Record the save fills in place; tests read z_zjhm and the photo flags from it afterwards.
    TGrxx m_grxx;
    // The questions the save asked, and the answer it gets.
    QStringList m_questions;
    bool m_answer = true;
};

void TestPersonSave::initTestCase()
{
    m_dir = new test::TestAppDir(3);
    // Checked before any query runs, since every test reads this database.
    QVERIFY(m_dir->isValid());
    QVERIFY(test::loadCodeTables(m_dir->db()));
    // Ascending order with limit 1 yields the smallest stored number.
    m_existing = m_dir->scalar(QStringLiteral("select z_zjhm from grjbxx00 order by z_zjhm limit 1")).toString();
}

void TestPersonSave::cleanupTestCase() { delete m_dir; }

void TestPersonSave::init()
{
    // A fresh record for each function and data row keeps numbers or photo flags from an earlier
    // save from leaking in.
    m_grxx = TGrxx{};
    test::presetPickedCodes(m_grxx);
    // An empty old key stands for an editor holding no record; mode-1 saves then match no row.
    m_oldZjhm.clear();
    m_questions.clear();
    m_answer = true;
}

PersonSave TestPersonSave::save(int editMode, const PersonEntry &entry, const ApplicationDetails &details)
{
    // m_oldZjhm and m_grxx are handed over so the save can change them, and later assertions read
    // them; the lambda logs each question and returns the current m_answer.
    return savePersonRecord(m_dir->db(), details, entry, editMode, m_oldZjhm, m_grxx, [this](const QString &question) {
        m_questions << question;
        return m_answer;
    });
}

QVariant TestPersonSave::column(const QString &zjhm, const char *column)
{
    // The column argument is pasted into the query text, so it may be any SQL expression such as
    // count(*), length(...) or typeof(...); tests read an invalid QVariant as no matching row.
    return m_dir->scalar(
        QStringLiteral("select %1 from grjbxx00 where z_zjhm = '%2'").arg(QString::fromLatin1(column), zjhm));
}

void TestPersonSave::newRecordIsInsertedWhole()
{
    PersonEntry entry = test::sampleEntry();
    // A number no other test uses, so the insert cannot collide.
    entry.zjhm = QStringLiteral("110101198001010010");
    const PersonSave result = save(0, entry);
    QVERIFY2(result.check.ok(), qPrintable(result.check.message));
    QCOMPARE(result.write.outcome, PersonWrite::Written);

    const QString id = entry.zjhm;
    // Expected stored values for sampleEntry and sampleDetails. Picked codes become integers or
    // code strings, empty optional fields become empty text, and the remark keeps its line break
    // and trailing blank. The two typeof rows check storage classes.
    const std::pair<const char *, QVariant> expected[] = {
        {"z_xm", "李四"},
        {"z_xb", 2},
        {"z_mz", 3},
        {"z_zjlx", 1},
        {"z_csrq", "1980-01-01"},
        {"z_zzmm", 13},
        {"z_first_xl", 21},
        {"z_first_xw", 4},
        {"z_first_bysj", "2002-07-01"},
        {"z_first_sxzy", "080904K"},
        {"z_last_xl", 14},
        {"z_last_zshm", "B002"},
        {"z_gzdw", "1101100120010000"},
        {"z_yijzgbm", "1101000000000000"},
        {"z_erjzgbm", "1101100100000000"},
        {"z_sanjzgbm", "1101100120010000"},
        {"z_sijzgbm", ""},
        {"z_cjgzsj", "2005-08-01"},
        {"z_dwxz", 1},
        {"z_cszy", "010102"},
        {"z_dh3", ""},
        {"z_bz", "第一行\n第二行 "},
        {"z_sbxl", "01"},
        {"z_sbzg", "0102"},
        {"z_sbdj", 2},
        {"z_sbzy", "010101"},
        {"z_jsfs", 1},
        {"z_jsjcj", 1},
        {"z_wycj", 3},
        {"z_xrjszg", "0103"},
        {"z_xrjszgsj", "2015-03-01"},
        {"typeof(z_sbdj)", "integer"},
        {"typeof(z_grzp)", "blob"},
    };
    // Both sides are compared as strings, so integer 2 and text "2" match; the typeof rows catch
    // the type difference that this comparison hides.
    for (const auto &[name, value] : expected)
        QCOMPARE(column(id, name).toString(), value.toString());
    // Photos must come back byte for byte.
    QCOMPARE(column(id, "z_grzp").toByteArray(), entry.personalPhoto);
    QCOMPARE(column(id, "z_zjzp").toByteArray(), entry.certificatePhoto);
    // The review flags stay unset.
    QCOMPARE(column(id, "coalesce(z_shbz, z_psbz, z_zkbz, 'unset')").toString(), QStringLiteral("unset"));
}

void TestPersonSave::duplicateNumberWritesNothing()
{
    // Snapshot of the existing row's name, to prove below that the refused insert left it
    // untouched.
    const QVariant before = column(m_existing, "z_xm");
    PersonEntry entry = test::sampleEntry();
    entry.zjhm = m_existing;
    const PersonSave result = save(0, entry);
    // The refusal names the identity-number editor as the field to focus.
    QCOMPARE(result.check.message, QStringLiteral("您添加的证件号码已存在，请检查后填写"));
    QCOMPARE(result.check.focus, QStringLiteral("edtZJHM"));
    QCOMPARE(result.write.outcome, PersonWrite::Duplicate);
    QCOMPARE(column(m_existing, "z_xm"), before);
    // Still exactly one row under that number, so no second copy was inserted.
    QCOMPARE(m_dir->scalar(QStringLiteral("select count(*) from grjbxx00 where z_zjhm = '%1'").arg(m_existing)).toInt(),
             1);
}

void TestPersonSave::existingRecordIsUpdatedByItsOldNumber()
{
    PersonEntry entry = test::sampleEntry();
    entry.zjhm = QStringLiteral("110101198001010096");
    // Largest stored number; the mode-1 save renames that row to entry.zjhm.
    const QString original =
        m_dir->scalar(QStringLiteral("select z_zjhm from grjbxx00 order by z_zjhm desc")).toString();
    m_oldZjhm = original;
    const PersonSave result = save(1, entry);
    QVERIFY2(result.check.ok(), qPrintable(result.check.message));
    QCOMPARE(result.write.outcome, PersonWrite::Written);
    // The old key follows the write, so a further update targets the renamed row.
    QCOMPARE(m_oldZjhm, entry.zjhm);
    // The original number no longer exists: the row was renamed, not copied.
    QVERIFY(!column(original, "z_xm").isValid());
    QCOMPARE(column(entry.zjhm, "z_xm").toString(), QStringLiteral("李四"));

    // A number that another row has is refused by the table.
    m_oldZjhm = entry.zjhm;
    entry.zjhm = m_existing;
    const QVariant other = column(m_existing, "z_xm");
    // Two attempts: if a failure moved m_oldZjhm to the refused number, the second attempt would
    // aim at the other person's row instead of failing the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const PersonSave clash = save(1, entry);
        QCOMPARE(clash.write.outcome, PersonWrite::Failed);
        QCOMPARE(clash.logMessage, QStringLiteral("不能更新个人基本情况"));
        // The refused number never becomes the key of the next attempt.
        QCOMPARE(m_oldZjhm, QStringLiteral("110101198001010096"));
    }
    // The row keeps its last good number and name, and the other person's row is unchanged.
    QCOMPARE(column(QStringLiteral("110101198001010096"), "z_xm").toString(), QStringLiteral("李四"));
    QCOMPARE(column(m_existing, "z_xm"), other);
}

void TestPersonSave::insertedRecordIsTheOneALaterUpdateWrites()
{
    // Row count before, to prove the later update did not add a second row.
    const int rows = m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt();
    PersonEntry entry = test::sampleEntry();
    entry.zjhm = QStringLiteral("110101198001010053");
    // The insert sets m_oldZjhm to the new number, which the update below uses as its key.
    QCOMPARE(save(0, entry).write.outcome, PersonWrite::Written);
    QCOMPARE(m_oldZjhm, entry.zjhm);
    entry.zjhm = QStringLiteral("110101198001010061");
    entry.xm = QStringLiteral("周八");
    // Mode 1 renames the row inserted above from …053 to …061 and changes its name.
    QCOMPARE(save(1, entry).write.outcome, PersonWrite::Written);
    QVERIFY(!column(QStringLiteral("110101198001010053"), "z_xm").isValid());
    QCOMPARE(column(entry.zjhm, "z_xm").toString(), QStringLiteral("周八"));
    // Exactly one row more than at start: insert plus rename, not two inserts.
    QCOMPARE(m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), rows + 1);
    // Removes the row so other functions see the table as before.
    m_dir->exec(QStringLiteral("delete from grjbxx00 where z_zjhm = '%1'").arg(entry.zjhm));
}

void TestPersonSave::updateThatFindsNoRowIsAFailure()
{
    const int before = m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt();
    m_oldZjhm.clear(); // 修改 on an editor that held no record
    PersonEntry entry = test::sampleEntry();
    entry.zjhm = QStringLiteral("110101198001010088");
    // The empty key matches no row, so the update writes nothing and fails.
    const PersonSave result = save(1, entry);
    QCOMPARE(result.write.outcome, PersonWrite::Failed);
    QCOMPARE(result.logMessage, QStringLiteral("不能更新个人基本情况"));
    // A failed update leaves the key empty rather than taking the typed number.
    QVERIFY(m_oldZjhm.isEmpty());
    QCOMPARE(m_dir->scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), before);

    // Mode 7 is neither insert nor update and yields NotWritten, not Failed.
    QCOMPARE(save(7, entry).write.outcome, PersonWrite::NotWritten);
}

void TestPersonSave::knownCodeStandsForASharedName_data()
{
    // Each row sets one named field plus its known code and expects a given value in the given
    // column.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // 经济学 is the category 02 and its leaf 020101; 法学 is 03 and 030101K.
    QTest::newRow("picked leaf") << "firstSxzy"
                                 << "经济学"
                                 << "020101"
                                 << "z_first_sxzy"
                                 << "020101";
    QTest::newRow("category read from the record") << "firstSxzy"
                                                   << "经济学"
                                                   << "02"
                                                   << "z_first_sxzy"
                                                   << "02";
    // With no code, the name is looked up and the category 02 is stored.
    QTest::newRow("no code known: by name") << "firstSxzy"
                                            << "经济学"
                                            << ""
                                            << "z_first_sxzy"
                                            << "02";
    // 080904K belongs to another subject, so it is ignored and the name decides, again giving 02.
    QTest::newRow("a code of another name is not taken") << "firstSxzy"
                                                         << "经济学"
                                                         << "080904K"
                                                         << "z_first_sxzy"
                                                         << "02";
    QTest::newRow("highest subject") << "lastSxzy"
                                     << "法学"
                                     << "030101K"
                                     << "z_last_sxzy"
                                     << "030101K";
    // The level table gets a second 副高级 (code 9) for these two.
    QTest::newRow("wizard level picked") << "dj"
                                         << "副高级"
                                         << "9"
                                         << "z_sbdj"
                                         << "9";
    // Looked up by name, 副高级 yields 2, the original row, not the added code 9.
    QTest::newRow("wizard level by name") << "dj"
                                          << "副高级"
                                          << ""
                                          << "z_sbdj"
                                          << "2";
}

void TestPersonSave::knownCodeStandsForASharedName()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    // codeSBJB is a global table; this copy is restored straight after the save, before any
    // QVERIFY can return early, so later rows and functions see the original.
    const TCodeArray levels = codeSBJB;
    QList<TCodeStructure> twice = levels.rows();
    // The appended row gives 副高级 a second code, 9, so the name alone no longer picks one code.
    twice << TCodeStructure{"9", "FGJ", "副高级", "", 1};
    codeSBJB.assign(twice);

    PersonEntry entry = test::sampleEntry();
    ApplicationDetails details = test::sampleDetails();
    entry.zjhm = QStringLiteral("11010119800101007X");
    // Every row uses the same number, so it is deleted first to let each row insert afresh.
    m_dir->exec(QStringLiteral("delete from grjbxx00 where z_zjhm = '%1'").arg(entry.zjhm));
    // Maps a field key to the text and code members it drives; only the matching entry changes,
    // and the others keep their sample values.
    const std::tuple<const char *, QString *, QString *> fields[] = {
        {"firstSxzy", &entry.firstSxzy, &entry.firstSxzyCode},
        {"lastSxzy", &entry.lastSxzy, &entry.lastSxzyCode},
        {"dj", &details.dj, &details.djCode},
    };
    for (const auto &[key, text, known] : fields) {
        if (field == QLatin1String(key)) {
            *text = name;
            *known = code;
        }
    }
    const PersonSave result = save(0, entry, details);
    codeSBJB = levels;
    QVERIFY2(result.check.ok(), qPrintable(result.check.message));
    // The fetched QString named column hides the member function, hence this->.
    QCOMPARE(this->column(entry.zjhm, column.toLatin1().constData()).toString(), stored);
}

void TestPersonSave::identityNumberIsStoredNormalised_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("stored");
    // An identity card is trimmed and its x raised to upper case.
    QTest::newRow("identity card, blanks and a lower-case x") << "身份证"
                                                              << " 53260119670930010x "
                                                              << "53260119670930010X";
    // Another document type is only trimmed; its lower-case x stays.
    QTest::newRow("another document keeps its x") << "护照"
                                                  << " E1234567x"
                                                  << "E1234567x";
}

void TestPersonSave::identityNumberIsStoredNormalised()
{
    QFETCH(QString, type);
    QFETCH(QString, number);
    QFETCH(QString, stored);
    PersonEntry entry = test::sampleEntry();
    entry.zjlx = type;
    entry.zjhm = number;
    QCOMPARE(save(0, entry).write.outcome, PersonWrite::Written);
    // The record and the old key both carry the normalised form, not the typed one.
    QCOMPARE(m_grxx.z_zjhm, stored);
    QCOMPARE(m_oldZjhm, stored);
    QCOMPARE(column(stored, "count(*)").toInt(), 1);
    // The same person typed again is a duplicate, not a second person.
    entry.zjhm = stored.toLower();
    // Only identity-card numbers have their x raised, so only then is the lower-case retype the
    // same number.
    if (type == QStringLiteral("身份证"))
        QCOMPARE(save(0, entry).write.outcome, PersonWrite::Duplicate);
    m_dir->exec(QStringLiteral("delete from grjbxx00 where z_zjhm = '%1'").arg(stored));
}

void TestPersonSave::numberStoredInAnOlderFormIsTheSamePerson()
{
    // A leading blank and a lower-case x mimic a number stored in an older form.
    const QString older = QStringLiteral(" 11010119800101111x");
    // Inserted with raw SQL so no normalisation is applied.
    m_dir->exec(QStringLiteral("insert into grjbxx00 (z_zjhm, z_xm, z_zjlx) values ('%1', '旧', 1)").arg(older));
    PersonEntry entry = test::sampleEntry();
    entry.zjhm = QStringLiteral("11010119800101111X");
    // The duplicate check matches the older form against the normalised entry and refuses the
    // insert.
    QCOMPARE(save(0, entry).write.outcome, PersonWrite::Duplicate);

    // Another person cannot take it; the person stored so takes the new form.
    m_oldZjhm = m_existing;
    // Renaming m_existing to that number fails, and m_existing's row still exists afterwards.
    QCOMPARE(save(1, entry).write.outcome, PersonWrite::Failed);
    QCOMPARE(column(m_existing, "count(*)").toInt(), 1);
    m_oldZjhm = older;
    // Keyed by the raw older form, the update succeeds and rewrites the key in the normalised
    // form.
    QCOMPARE(save(1, entry).write.outcome, PersonWrite::Written);
    QCOMPARE(column(entry.zjhm, "z_xm").toString(), QStringLiteral("李四"));
    QCOMPARE(column(older, "count(*)").toInt(), 0);
    m_dir->exec(QStringLiteral("delete from grjbxx00 where z_zjhm = '%1'").arg(entry.zjhm));
}

void TestPersonSave::faultyIdentityCardAsksBeforeSaving_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("answer");
    // Shared question text for the two rows with the wrong check character.
    const QString check = QStringLiteral("证件号码“110101198001010054”的校验码不对，请核对。是否仍要保存？");
    // A number that passes every check asks nothing.
    QTest::newRow("sound") << "身份证"
                           << "110101198001010053"
                           << "" << true;
    QTest::newRow("wrong check character, No") << "身份证"
                                               << "110101198001010054" << check << false;
    QTest::newRow("wrong check character, Yes") << "身份证"
                                                << "110101198001010054" << check << true;
    QTest::newRow("no such birth date") << "身份证"
                                        << "110101198013010050"
                                        << "证件号码“110101198013010050”中的出生日期不存在，请核对。是否仍要保存？"
                                        << true;
    // A birth date in the future draws the same question as one that does not exist.
    QTest::newRow("birth date to come") << "身份证"
                                        << "110101209912310058"
                                        << "证件号码“110101209912310058”中的出生日期不存在，请核对。是否仍要保存？"
                                        << true;
    QTest::newRow("unknown area code is not judged") << "身份证"
                                                     << "990101198001010057"
                                                     << "" << true;
    QTest::newRow("15 characters are not judged") << "身份证"
                                                  << "110101800101123"
                                                  << "" << true;
    QTest::newRow("another document is not judged") << "护照"
                                                    << "110101198001010054"
                                                    << "" << true;
}

void TestPersonSave::faultyIdentityCardAsksBeforeSaving()
{
    QFETCH(QString, type);
    QFETCH(QString, number);
    QFETCH(QString, question);
    QFETCH(bool, answer);
    // The callback returns this answer to any question.
    m_answer = answer;
    PersonEntry entry = test::sampleEntry();
    entry.zjlx = type;
    entry.zjhm = number;
    const PersonSave result = save(0, entry);
    // At most one question per save, with exactly the expected text.
    QCOMPARE(m_questions, question.isEmpty() ? QStringList() : QStringList{question});
    // declined is set exactly when the question was answered No.
    QCOMPARE(result.declined, !answer);
    // Answering No writes nothing; Yes or no question stores the row.
    QCOMPARE(column(number, "count(*)").toInt(), answer ? 1 : 0);
    if (answer) {
        // Saving the record again under the number it has asks nothing.
        m_questions.clear();
        // Mode 1 with the key set by the insert saves the same number again without asking.
        QCOMPARE(save(1, entry).write.outcome, PersonWrite::Written);
        QVERIFY(m_questions.isEmpty());
    }
    m_dir->exec(QStringLiteral("delete from grjbxx00 where z_zjhm = '%1'").arg(number));
}

void TestPersonSave::checksStopAtTheFirstFault_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("reopenWizard");
    // Builds the required-field message around the given label.
    auto required = [](const char *label) {
        return QStringLiteral("您未正确填写") + QString::fromUtf8(label) + QStringLiteral("信息，请检查后填写");
    };
    // jsjcj maps to details.jsj; a fault there reopens the wizard and names no editor to focus.
    QTest::newRow("wizard field") << "jsjcj"
                                  << "" << required("计算机成绩") << "" << true;
    // A name of blanks counts as empty.
    QTest::newRow("name of blanks") << "xm"
                                    << "  " << required("姓名") << "edtXM" << false;
    QTest::newRow("ethnic group") << "mz"
                                  << "" << required("民族") << "edtMZ" << false;
    QTest::newRow("political status") << "zzmm"
                                      << "" << required("政治面貌") << "edtZZMM" << false;
    QTest::newRow("first subject") << "firstSxzy"
                                   << "" << required("第一学历所学专业") << "edtfirstSXZY" << false;
    QTest::newRow("highest degree") << "lastXw"
                                    << "" << required("最高学历学位") << "edtLastXW" << false;
    QTest::newRow("work unit") << "gzdw"
                               << "" << required("工作单位") << "edtGZDW" << false;
    // A typed text that was never confirmed would save another unit's code.
    QTest::newRow("unconfirmed work unit") << "gzdw"
                                           << "1101100100000000" << required("工作单位") << "edtGZDW" << false;
    QTest::newRow("mobile") << "dh2"
                            << "" << required("手机") << "edtDH2" << false;
    // 301 pixels wide exceeds the 300 limit.
    QTest::newRow("too large a picture") << "personalPhoto"
                                         << "301x400"
                                         << "您选择的个人图片的大小超过300*400,请重新选择"
                                         << "" << false;
    // 401 pixels high exceeds the 400 limit.
    QTest::newRow("too high a certificate") << "certificatePhoto"
                                            << "300x401"
                                            << "您选择的证件图片的大小超过300*400,请重新选择"
                                            << "" << false;
    // 怪族 gets the non-numeric code A1 below, so its code cannot be stored as a number.
    QTest::newRow("code that is no number") << "mz"
                                            << "怪族"
                                            << "民族的代码“A1”不是数字，请检查代码表后再保存"
                                            << "edtMZ" << false;
}

void TestPersonSave::checksStopAtTheFirstFault()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, reopenWizard);
    // Same restore pattern as codeSBJB: the global table is put back right after the save.
    const TCodeArray mz = codeMZ;
    QList<TCodeStructure> faulty = mz.rows();
    faulty << TCodeStructure{"A1", "GZ", "怪族", "", 0};
    codeMZ.assign(faulty);

    PersonEntry entry = test::sampleEntry();
    ApplicationDetails details = test::sampleDetails();
    // For "301x400", w is 301 and h is 400; only the photo rows use them.
    const int w = value.section(QLatin1Char('x'), 0, 0).toInt(), h = value.section(QLatin1Char('x'), 1, 1).toInt();
    QString *texts[] = {&entry.xm,     &entry.mz,   &entry.zzmm, &entry.firstSxzy,
                        &entry.lastXw, &entry.gzdw, &entry.dh2,  &details.jsj};
    const char *names[] = {"xm", "mz", "zzmm", "firstSxzy", "lastXw", "gzdw", "dh2", "jsjcj"};
    // Eight keys matched to eight text pointers by index.
    for (int i = 0; i < 8; ++i) {
        if (field == QLatin1String(names[i]))
            *texts[i] = value;
    }
    if (field == QStringLiteral("personalPhoto"))
        entry.personalPhoto = test::jpegOfSize(w, h);
    if (field == QStringLiteral("certificatePhoto"))
        entry.certificatePhoto = test::jpegOfSize(w, h);
    entry.zjhm = QStringLiteral("110101198001010029");
    entry.dh3.clear(); // the second numbers may stay empty
    entry.dh4.clear();

    const PersonSave result = save(0, entry, details);
    codeMZ = mz;
    QCOMPARE(result.check.message, message);
    QCOMPARE(result.check.focus, focus);
    QCOMPARE(result.reopenWizard, reopenWizard);
    // Photo faults carry the 提示 caption; every other fault carries 错误.
    QCOMPARE(result.check.caption,
             field.endsWith(QStringLiteral("Photo")) ? QStringLiteral("提示") : QStringLiteral("错误"));
    // No fault may leave a row behind under the test number.
    QVERIFY(!column(entry.zjhm, "z_xm").isValid());
}

void TestPersonSave::identityCardLength_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("accepted");
    // A 17-character identity card is refused, a 17-character passport is accepted, and a
    // 15-character card with blanks is accepted after trimming.
    QTest::newRow("身份证 of 17") << "身份证"
                                  << "11010119800101123" << false;
    QTest::newRow("护照 of 17") << "护照"
                                << "11010119800101123" << true;
    QTest::newRow("身份证 of 15, blanks trimmed") << "身份证"
                                                  << " 110101800101123 " << true;
    QTest::newRow("身份证 of 18") << "身份证"
                                  << "110101198001011232" << true;
}

void TestPersonSave::identityCardLength()
{
    QFETCH(QString, type);
    QFETCH(QString, number);
    QFETCH(bool, accepted);
    PersonEntry entry = test::sampleEntry();
    entry.zjlx = type;
    entry.zjhm = number;
    const PersonSave result = save(0, entry);
    QCOMPARE(result.check.ok(), accepted);
    // Counting under the trimmed number shows the stored key is trimmed.
    QCOMPARE(column(number.trimmed(), "count(*)").toInt(), accepted ? 1 : 0);
    if (!accepted) {
        QCOMPARE(result.check.message, QStringLiteral("您未正确填写证件号码信息，请检查后填写"));
        QCOMPARE(result.check.focus, QStringLiteral("edtZJHM"));
    }
}

void TestPersonSave::birthDateFromIdNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    // Characters 7 to 12, "800101", become 19 plus 80, then 01 and 01: 1980-01-01.
    QTest::newRow("15 characters") << "110101800101123"
                                   << "1980-01-01";
    // After trimming, 18 characters remain; characters 7 to 14, "19800101", give 1980-01-01.
    QTest::newRow("18 characters") << " 11010119800101123X"
                                   << "1980-01-01";
    // Any other length gives an empty string.
    QTest::newRow("17 characters") << "11010119800101123"
                                   << "";
    // The characters are copied without checking they are digits, so "ab" lands in the year.
    QTest::newRow("characters are not checked") << "110101ab0101123"
                                                << "19ab-01-01";
}

void TestPersonSave::birthDateFromIdNumber()
{
    QFETCH(QString, number);
    QFETCH(QString, date);
    // The pure helper is called directly; no database is involved.
    QCOMPARE(kvam::birthDateFromIdNumber(number), date);
}

void TestPersonSave::storedPhotos_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<bool>("photo");
    const QByteArray jpeg = test::jpegOfSize(30, 40);
    // The JPEG must be longer than 101 bytes so the 100-byte row is a truncated image.
    QVERIFY(jpeg.size() > 101);
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("100 bytes") << jpeg.left(100) << false;
    // Long enough, but not an image, so still no photo.
    QTest::newRow("101 bytes of no image") << QByteArray(101, 'x') << false;
    QTest::newRow("a JPEG image") << jpeg << true;
}

void TestPersonSave::storedPhotos()
{
    QFETCH(QByteArray, blob);
    QFETCH(bool, photo);
    QSqlQuery update(m_dir->db());
    // The certificate always gets a valid JPEG, so only the personal photo varies between rows.
    QVERIFY(update.prepare(QStringLiteral("update grjbxx00 set z_grzp = :p, z_zjzp = :p2 where z_zjhm = :z")));
    update.bindValue(QStringLiteral(":p"), blob);
    update.bindValue(QStringLiteral(":p2"), test::jpegOfSize(10, 10));
    update.bindValue(QStringLiteral(":z"), m_existing);
    QVERIFY(update.exec());

    // Stale values from a previous person, which the load must replace.
    m_grxx.PersonalPhoto = QByteArray("previous person's");
    m_grxx.HasPersonalPhoto = true;
    QVERIFY(loadPersonRecord(m_dir->db(), m_existing, m_grxx));
    QCOMPARE(m_grxx.z_zjhm, m_existing);
    QCOMPARE(m_grxx.HasPersonalPhoto, photo);
    // When the blob is not a photo, the field is emptied, not left holding the stale bytes.
    QCOMPARE(m_grxx.PersonalPhoto, photo ? blob : QByteArray());
    QVERIFY(m_grxx.HasCertificatePhoto);
    QCOMPARE(m_grxx.z_gzdw, column(m_existing, "z_gzdw").toString());
    QCOMPARE(m_grxx.z_sbdj, column(m_existing, "z_sbdj").toInt());

    // No row: the number is cleared, nothing else is read.
    QVERIFY(loadPersonRecord(m_dir->db(), QStringLiteral("nobody"), m_grxx));
    QVERIFY(m_grxx.z_zjhm.isEmpty());
    // z_gzdw keeps the value the previous load set, which shows that nothing else was read.
    QCOMPARE(m_grxx.z_gzdw, column(m_existing, "z_gzdw").toString());
}

void TestPersonSave::noPictureIsStoredEmptyAndReadAsNone()
{
    PersonEntry entry = test::sampleEntry();
    entry.zjhm = QStringLiteral("110101198001010037");
    // No personal photo in the entry, while the record still claims one from before.
    entry.personalPhoto.clear();
    m_grxx.PersonalPhoto = test::jpegOfSize(50, 50);
    m_grxx.HasPersonalPhoto = true;
    QVERIFY(save(0, entry).check.ok());
    // The stored personal photo reads back with length 0.
    QCOMPARE(column(entry.zjhm, "length(z_grzp)").toInt(), 0);
    // The save clears the stale flag.
    QVERIFY(!m_grxx.HasPersonalPhoto);
    // A fresh record, so its flags come only from the load.
    TGrxx read;
    QVERIFY(loadPersonRecord(m_dir->db(), entry.zjhm, read));
    QVERIFY(!read.HasPersonalPhoto);
    QVERIFY(read.HasCertificatePhoto);
}

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestPersonSave)
#include "tst_personsave.moc"
