#pragma once

#include <QStringList>

namespace kvam {

// Sorts names as a Chinese reader expects them, by pinyin (the collation of
// zh_CN), not by the code points the database sorts by. Names the collation
// finds equal keep their order.
void sortNamesForReaders(QStringList &names);

} // namespace kvam
