#include "ui/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

QMargins frameOf(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Fits the window by its frame as it stands: moved by the frame's corner,
// which is where the window manager puts it whether or not it has told us
// its frame yet.
void applyFit(QWidget *window, QSize client, QMargins frame, QRect area, QPoint centre)
{
    const QRect fitted = fitToArea(client, frame, area, centre);
    window->resize(fitted.size());
    window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

// Fits the window once more when the window manager has framed it: the frame
// it guessed before may have been too small. Gone once the fit with the real
// frame is made, or once the window is first activated; a window the user
// moves or sizes afterwards is left where the user wants it.
class FrameWatch final : public QObject
{
public:
    FrameWatch(QWidget *window, QSize client, QMargins assumed, QRect area, QPoint centre)
        : QObject(window), m_window(window), m_client(client), m_assumed(assumed), m_area(area), m_centre(centre)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowActivate:
            check(event->type() == QEvent::WindowActivate);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A frame not known yet reads as none: it is taken as the window's
    // real one only once the window is activated.
    void check(bool activated)
    {
        if (!m_window->isVisible())
            return;
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
            finish();
            return;
        }
        const QMargins frame = frameOf(m_window);
        if (frame.isNull() && !activated)
            return;
        if (frame != m_assumed) {
            // Not from inside the window's own geometry event; the watch
            // itself is gone by then.
            QMetaObject::invokeMethod(
                m_window.data(),
                [window = m_window, client = m_client, frame, area = m_area, centre = m_centre] {
                    if (window)
                        applyFit(window, client, frame, area, centre);
                },
                Qt::QueuedConnection);
        }
        finish();
    }

    void finish()
    {
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    const QSize m_client;
    const QMargins m_assumed;
    const QRect m_area;
    const QPoint m_centre;
};

} // namespace

QRect fitToArea(QSize client, QMargins frame, QRect area, QPoint centre)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const QSize size(qMax(1, qMin(client.width(), area.width() - frameWidth)),
                     qMax(1, qMin(client.height(), area.height() - frameHeight)));
    const QSize outer(size.width() + frameWidth, size.height() + frameHeight);
    // The outer edge's corner: centred, then pushed back inside, the top left
    // winning where the window is as large as the area.
    const int left = qMax(area.left(), qMin(centre.x() - outer.width() / 2, area.left() + area.width() - outer.width()));
    const int top = qMax(area.top(), qMin(centre.y() - outer.height() / 2, area.top() + area.height() - outer.height()));
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

void placeOnScreen(QWidget *window, QSize client, const QWidget *over)
{
    const QWidget *anchor = over && over->isVisible() ? over->window() : nullptr;
    QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(client);
        return;
    }
    if (window->screen() != screen)
        window->setScreen(screen);
    const QRect area = screen->availableGeometry();
    const QPoint centre = anchor ? anchor->frameGeometry().center() : area.center();
    // Windows of one desktop wear like frames: the anchor's is the best guess
    // until the window manager tells this window its own.
    const QMargins assumed = anchor ? frameOf(anchor) : QMargins();
    applyFit(window, client, assumed, area, centre);
    new FrameWatch(window, client, assumed, area, centre);
}
