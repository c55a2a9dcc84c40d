/*
 * Routes every progress update and loop question through one process-wide display pointer. That
 * pointer starts at a quiet display that shows nothing, and goes back to it whenever null is
 * installed. NearestPercent turns a done/total count into the integer percent the displays are
 * given. RecordingProgressDisplay keeps each call and can report Cancel on chosen update numbers,
 * so a loop's reaction to cancelling can be checked.
 */
#include "app/Progress.h"

namespace kvam {

namespace {

class QuietDisplay : public ProgressDisplay {
public:
    bool showProgress(int, const QString &) override { return false; }
    // Never cancelled, so never asked; the answer that goes on.
    MsgAnswer ask(const QString &, const QString &, MsgIcon, MsgButtons buttons) override
    {
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
};

QuietDisplay quietDisplay;
ProgressDisplay *installedDisplay = &quietDisplay;

} // namespace

bool ShowProgress(int percent, const QString &caption) { return installedDisplay->showProgress(percent, caption); }

ProgressDisplay &progressDisplay() { return *installedDisplay; }

ProgressDisplay *setProgressDisplay(ProgressDisplay *display)
{
    ProgressDisplay *previous = installedDisplay;
    // Null falls back to the quiet display, so ShowProgress and progressDisplay always have an
    // object to call.
    installedDisplay = display ? display : &quietDisplay;
    return previous;
}

int NearestPercent(qint64 done, qint64 total)
{
    if (total == 0)
        return 0;
    // Exact in integers: 100·done / total, halves to even.
    const qint64 numerator = done * 100;
    qint64 quotient = numerator / total;
    const qint64 twiceRemainder = 2 * (numerator % total);
    // Round half to even. For done 1, total 8: numerator 100, quotient 12, twice the remainder is
    // 8, which equals total, and 12 is even, so the result stays 12. For done 3, total 8: quotient
    // 37 with the same half, and 37 is odd, so the result is 38.
    if (twiceRemainder > total || (twiceRemainder == total && quotient % 2 != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

bool RecordingProgressDisplay::showProgress(int percent, const QString &caption)
{
    if (percent == -1) {
        m_closed = true;
        m_calls.append({percent, caption, false});
        return false;
    }
    ++m_updates;
    // Update numbers count only non-closing calls, starting at 1.
    const bool cancelled = m_cancelAt.contains(m_updates);
    if (!cancelled)
        m_closed = false;
    m_calls.append({percent, caption, cancelled});
    return cancelled;
}

MsgAnswer RecordingProgressDisplay::ask(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons)
{
    return m_questions.message(text, caption, icon, buttons);
}

QList<int> RecordingProgressDisplay::shown() const
{
    QList<int> result;
    for (const Call &c : m_calls) {
        if (c.percent != -1 && !c.cancelled)
            result << c.percent;
    }
    return result;
}

} // namespace kvam
