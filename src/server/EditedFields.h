#pragma once

#include <QString>

namespace kvam::server_schema {

// For the record-version trigger: true when an update of grjbxx00 left every
// column but the review flags as it was. The flags are written as a change
// of their own, and an editor never writes them, so setting one must not
// refuse another clerk's save of the other fields.
QString editedFieldsUnchanged();

} // namespace kvam::server_schema
