#include "reports/ReaderNameOrder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace kvam {

void sortNamesForReaders(QStringList &names)
{
    // A collator is costly to make and may not be shared between threads.
    thread_local const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

} // namespace kvam
