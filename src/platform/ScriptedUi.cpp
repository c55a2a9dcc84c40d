/*
 * Implements the screenless Ui. Tests queue answers, file names and passwords in advance, and each
 * prompt takes the front of the matching queue. One mutex guards the queues, the recorded messages
 * and the beep count, so a worker thread may prompt while the test thread queues or reads. A
 * prompt with nothing queued reports through onUnexpected after the lock is dropped, then gets a
 * negative answer or an empty string.
 */
#include "platform/ScriptedUi.h"

#include <QStringList>

namespace kvam {

void ScriptedUi::queueAnswer(MsgAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers.enqueue(answer);
}

void ScriptedUi::queueFileName(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_fileNames.enqueue(path);
}

void ScriptedUi::queuePassword(const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_passwords.enqueue(password);
}

MsgAnswer ScriptedUi::message(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons)
{
    QMutexLocker lock(&m_mutex);
    m_messages.append({text, caption, icon, buttons});
    // A message with only an Ok button asks nothing, so it never consumes a queued answer.
    if (buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    // The lock is released before the handler runs, so a handler that calls messages(), texts() or
    // clear() does not wait on the mutex this call holds.
    lock.unlock();
    if (onUnexpected)
        onUnexpected(QStringLiteral("unexpected question [%1] %2").arg(caption, text));
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
}

QString ScriptedUi::nextFileName(const QString &what)
{
    QMutexLocker lock(&m_mutex);
    if (!m_fileNames.isEmpty())
        return m_fileNames.dequeue();
    lock.unlock();
    if (onUnexpected)
        onUnexpected(QStringLiteral("unexpected file chooser ") + what);
    return {};
}

// Open and save choosers draw from the same queue, in queue order, whichever kind asks; the filter
// only labels an unexpected call.
QString ScriptedUi::openFileName(const QString &filter) { return nextFileName(filter); }

QString ScriptedUi::saveFileName(const QString &filter, const QString &) { return nextFileName(filter); }

QString ScriptedUi::password(const QString &text, const QString &caption)
{
    QMutexLocker lock(&m_mutex);
    m_messages.append({text, caption, MsgIcon::Question, MsgButtons::OkCancel});
    if (!m_passwords.isEmpty())
        return m_passwords.dequeue();
    lock.unlock();
    if (onUnexpected)
        onUnexpected(QStringLiteral("unexpected password question [%1] %2").arg(caption, text));
    return {};
}

void ScriptedUi::beep()
{
    QMutexLocker lock(&m_mutex);
    ++m_beeps;
}

QList<ScriptedUi::Message> ScriptedUi::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList ScriptedUi::texts() const
{
    QMutexLocker lock(&m_mutex);
    QStringList result;
    for (const Message &m : m_messages)
        result << m.text;
    return result;
}

int ScriptedUi::beeps() const
{
    QMutexLocker lock(&m_mutex);
    return m_beeps;
}

int ScriptedUi::pendingAnswers() const
{
    QMutexLocker lock(&m_mutex);
    // The three queues are counted together: zero means every scripted answer was consumed.
    return m_answers.size() + m_fileNames.size() + m_passwords.size();
}

void ScriptedUi::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
    m_answers.clear();
    m_fileNames.clear();
    m_passwords.clear();
    m_beeps = 0;
}

} // namespace kvam
