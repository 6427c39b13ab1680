#include "shell/window/heldkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <cstring>

namespace {

// Enough for the presses that Qt may still have queued.
constexpr qsizetype kRepeatsRemembered = 16;

// An X key event as it arrives: its type (the top bit marks one that another
// client sent), the key's code, and the server's time at offset 4.
constexpr quint8 kKeyPress = 2;
constexpr quint8 kKeyRelease = 3;

} // namespace

HeldKeys::HeldKeys(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
}

HeldKeys::~HeldKeys()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool HeldKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *bytes = static_cast<const quint8 *>(message);
    const quint8 type = bytes[0] & 0x7f;
    if (type != kKeyPress && type != kKeyRelease)
        return false;
    quint32 time = 0;
    std::memcpy(&time, bytes + 4, sizeof time);
    const Press press{bytes[1], time};
    if (type == kKeyRelease) {
        m_released = press;
    } else if (press == m_released) {
        m_repeats.append(press);
        if (m_repeats.size() > kRepeatsRemembered)
            m_repeats.removeFirst();
    }
    return false;
}

bool HeldKeys::eventFilter(QObject *watched, QEvent *event)
{
    // A window's shortcut runs right after the focus has been asked to
    // override it, within the same key press.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        m_pressRepeats = key->isAutoRepeat()
            || m_repeats.contains(Press{key->nativeScanCode(), quint32(key->timestamp())});
        if (m_pressRepeats)
            QTimer::singleShot(0, this, [this] { m_pressRepeats = false; });
    }
    return QObject::eventFilter(watched, event);
}
