#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

// Tells a held key's auto-repeat from a new press of it. On X11, Qt marks a
// repeated press only when the server's press is already waiting behind the
// release that comes with it; on a busy machine it often is not yet, and the
// repeat passes for a new press. The server gives the release and the press
// of a repeat the same time, which is what this watches for as the events
// come in. Elsewhere (Wayland) the repeats are Qt's own, and marked.
class HeldKeys final : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit HeldKeys(QObject *parent = nullptr);
    ~HeldKeys() override;

    // Whether the key press that the window is now handling repeats a key
    // held down. False outside the handling of a key press.
    bool pressRepeats() const { return m_pressRepeats; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Press
    {
        quint32 keycode = 0;
        quint32 time = 0;
        bool operator==(const Press &) const = default;
    };
    Press m_released;
    QList<Press> m_repeats; // the latest repeated presses, newest last
    bool m_pressRepeats = false;
};
