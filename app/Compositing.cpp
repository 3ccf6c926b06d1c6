#include "app/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <cstdlib>
#include <string>

#ifdef TRANZIO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef TRANZIO_HAVE_XCB
// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen it serves.
// A connection of its own, so that the answer needs nothing private of Qt's.
bool X11CompositorRuns() {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    bool owned = false;
    if (xcb_connection_has_error(connection) == 0) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        // Only if the atom exists: none does where no compositor ever ran.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}
#endif

bool PlatformComposites() {
    const QString platform = QGuiApplication::platformName();
    if (platform == "xcb") {
#ifdef TRANZIO_HAVE_XCB
        return X11CompositorRuns();
#else
        return false;
#endif
    }
    return platform.startsWith("wayland") || platform == "windows" || platform == "cocoa";
}

}  // namespace

bool CompositingAvailable() {
    const QByteArray assumed = qgetenv("TRANZIO_ASSUME_COMPOSITOR");
    if (assumed == "1") {
        return true;
    }
    if (assumed == "0") {
        return false;
    }
    return PlatformComposites();
}
