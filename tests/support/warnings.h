/*
 * Sends every Qt message through one static handler while a CapturedWarnings lives: warnings of
 * the chosen category go into a list guarded by a mutex, and every other message goes on to the
 * handler that was installed before. The constructor sets s_current before it installs the
 * handler, and the destructor puts the earlier handler back before it clears s_current. s_current
 * holds only one instance, so captures do not nest.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// The warnings of one logging category while it lives; anything else goes on
// to the handler that was there before.
class CapturedWarnings
{
public:
    explicit CapturedWarnings(const char *category) : m_category(category)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&CapturedWarnings::handle);
    }
    ~CapturedWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    CapturedWarnings(const CapturedWarnings &) = delete;
    CapturedWarnings &operator=(const CapturedWarnings &) = delete;

    QStringList lines() const
    {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        CapturedWarnings *self = s_current;
        // Categories are compared by their text with qstrcmp, so any pointer to the same name
        // matches. A message with a null category, or of any type but a warning, is never kept.
        if (self && type == QtWarningMsg && context.category && qstrcmp(context.category, self->m_category) == 0) {
            QMutexLocker locker(&self->m_mutex);
            self->m_lines << message;
            return;
        }
        // With no earlier handler, a message that is not kept is dropped.
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    static inline CapturedWarnings *s_current = nullptr;
    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
