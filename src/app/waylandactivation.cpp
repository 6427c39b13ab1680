/*
 * Asks the compositor to activate a window with a launcher's token through xdg_activation_v1,
 * bound on an event queue of its own. activateOnWayland takes Qt's display and the window's
 * surface, gives the registry a listener whose data is a local pointer that announced() fills,
 * runs one roundtrip on that queue, then sends the activation and destroys its proxies.
 */
#include "app/waylandactivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

#include <cstring>

namespace {

void announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        *static_cast<xdg_activation_v1 **>(data) =
            static_cast<xdg_activation_v1 *>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}

void withdrawn(void *, wl_registry *, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{announced, withdrawn};

} // namespace

bool activateOnWayland(QWindow *window, const QByteArray &token)
{
    if (!window || token.isEmpty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
    if (!display || !surface)
        return false;

    // The globals are asked for on a queue of our own, so that Qt's queue
    // (dispatched on its own terms) never sees our registry's events.
    wl_event_queue *queue = wl_display_create_queue(display);
    // The registry made through this wrapper goes on our queue, and keeps that queue once the
    // wrapper is gone.
    auto *displayOnQueue = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(displayOnQueue), queue);
    wl_registry *registry = wl_display_get_registry(displayOnQueue);
    wl_proxy_wrapper_destroy(displayOnQueue);
    xdg_activation_v1 *activation = nullptr;
    wl_registry_add_listener(registry, &kRegistryListener, &activation);
    // One roundtrip returns after every global announced so far was dispatched, so activation is
    // set by now if the compositor offers it.
    wl_display_roundtrip_queue(display, queue);

    if (activation) {
        xdg_activation_v1_activate(activation, token.constData(), surface);
        xdg_activation_v1_destroy(activation);
    }
    wl_registry_destroy(registry);
    // Sends the activate request now rather than leaving it for Qt's next flush.
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
    return activation != nullptr;
}
