#pragma once

#include "edit/PersonEntry.h"
#include "edit/PickKinds.h"

#include <span>
#include <variant>

namespace kvam {

// How the user enters a field of the person editor.
enum class FieldInput {
    Text,        // free text
    TextNoSpace, // free text that refuses the space key
    Digits,      // digits only, and the editing keys
    Sex,         // two radio buttons, 男 and 女
    Coded,       // read-only, chosen with the code picker
    WorkUnit,    // the work unit's code, confirmed, then shown by its name
    Date,        // a whole date
    MonthYear,   // a month and its year
    Memo,        // several lines of text
    Photo,       // a picture, chosen by a double-click
};

// The part of the form a field stands in.
enum class FieldGroup { Person, FirstEducation, HighestEducation, Work, Photos };

// A photo and the flag that says the record has one.
struct PhotoColumn {
    QByteArray TGrxx::*photo;
    bool TGrxx::*present;
};

// The record field a control shows.
using RecordColumn = std::variant<QString TGrxx::*, int TGrxx::*, PhotoColumn>;
// Where the reading of a control goes in what the editor shows.
using EntryValue =
    std::variant<QString PersonEntry::*, int PersonEntry::*, QDate PersonEntry::*, QByteArray PersonEntry::*>;

// One field of the person editor: the control, by its name, and everything
// the form needs to build it, fill it from the record, read it and enable it.
struct PersonField {
    const char *control;
    const char *label;
    FieldInput input;
    FieldGroup group;
    RecordColumn column;
    EntryValue entry;
    // A coded field also reads the code that came with its name.
    QString PersonEntry::*entryCode = nullptr;
    int maxLength = 0;
    PickKind pick = PickKind::None;
    // Takes a whole row of its group.
    bool wide = false;
};

// The editor's fields in tab order.
std::span<const PersonField> personFields();

// The caption of a group of the form.
QString fieldGroupTitle(FieldGroup group);

} // namespace kvam
