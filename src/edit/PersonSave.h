#pragma once

#include "edit/ApplicationDetails.h"
#include "edit/PersonEntry.h"
#include "edit/PersonWriter.h"

#include <functional>

namespace kvam {

struct PersonSave {
    // A failed check (a duplicate number included): nothing was written.
    RecordCheck check;
    // The failed check was one of the wizard's fields: show the wizard again.
    bool reopenWizard = false;
    // The user answered No to the question about the identity number:
    // nothing was written, the focus goes to 证件号码.
    bool declined = false;
    PersonWrite write;
    // For a failed write: the text for LogError.
    QString logMessage;
    // For an outdated write (another clerk saved first): the Yes/No question
    // whether to read the stored record again.
    QString reloadQuestion;
};

// Asks a Yes/No question; true for Yes.
using ConfirmQuestion = std::function<bool(const QString &question)>;

// The whole save of the person editor: the wizard's details, the editor's
// fields, the question about an identity-card number whose check character
// or birth date is wrong (only when that number is new to the record), then
// the write. grxx takes the values as the checks pass; oldZjhm is the key of
// the record the editor holds (empty for a new one), see writePersonRecord;
// a write keeps grxx.ServerVersion at the version it stored.
PersonSave savePersonRecord(QSqlDatabase db, const ApplicationDetails &details, const PersonEntry &entry, int editMode,
                            QString &oldZjhm, TGrxx &grxx, const ConfirmQuestion &confirm);

} // namespace kvam
