/*
 * Tracks the Escape key for a loop that holds the thread. An application-wide event filter records
 * presses that reach Qt. On X11 the keycodes bound to Escape are also looked up once, so each
 * query can ask the X server whether one of them is held. Pressed() combines both sources and
 * clears the record; Reset() clears it without a query.
 */
#include "app/uEscapeKey.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr xcb_keysym_t EscapeKeysym = 0xff1b;

// The keycodes whose keyboard mapping contains Escape.
std::vector<uint8_t> EscapeKeycodes(xcb_connection_t* Connection) {
    std::vector<uint8_t> Keycodes;
    const xcb_setup_t* Setup = xcb_get_setup(Connection);
    if (Setup == nullptr || Setup->max_keycode < Setup->min_keycode)
        return Keycodes;
    // One request covers every keycode from min_keycode to max_keycode.
    const uint8_t Count = Setup->max_keycode - Setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* Reply = xcb_get_keyboard_mapping_reply(
        Connection, xcb_get_keyboard_mapping(Connection, Setup->min_keycode, Count), nullptr);
    if (Reply == nullptr)
        return Keycodes;
    const xcb_keysym_t* Keysyms = xcb_get_keyboard_mapping_keysyms(Reply);
    const int PerKeycode = Reply->keysyms_per_keycode;
    const int Length = xcb_get_keyboard_mapping_keysyms_length(Reply);
    for (int I = 0; I < Length; ++I)
        if (Keysyms[I] == EscapeKeysym && PerKeycode > 0)
            Keycodes.push_back(static_cast<uint8_t>(Setup->min_keycode + I / PerKeycode));
    // xcb replies are allocated with malloc and are released with free.
    std::free(Reply);
    return Keycodes;
}

} // namespace

TEscapeKey::TEscapeKey(QObject* Parent) : QObject(Parent) {
    QCoreApplication::instance()->installEventFilter(this);
#if QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == QLatin1StringView("xcb"))
        if (auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            if (xcb_connection_t* Connection = X11->connection();
                Connection != nullptr && xcb_connection_has_error(Connection) == 0) {
                FKeycodes = EscapeKeycodes(Connection);
                // The connection is kept only when Escape has a keycode, so HeldNow needs a single
                // null check.
                if (!FKeycodes.empty())
                    FConnection = Connection;
            }
#endif
}

TEscapeKey::~TEscapeKey() {
    if (QCoreApplication* Application = QCoreApplication::instance())
        Application->removeEventFilter(this);
}

bool TEscapeKey::Pressed() {
    const bool Result = FPressed || HeldNow();
    FPressed = false;
    return Result;
}

void TEscapeKey::Reset() {
    FPressed = false;
}

bool TEscapeKey::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape)
        FPressed = true;
    // Presses are only noted, never consumed: the event goes on to its target.
    return QObject::eventFilter(Watched, Event);
}

bool TEscapeKey::HeldNow() {
    if (FConnection == nullptr)
        return false;
    xcb_query_keymap_reply_t* Reply =
        xcb_query_keymap_reply(FConnection, xcb_query_keymap(FConnection), nullptr);
    if (Reply == nullptr)
        return false;
    bool Held = false;
    for (const uint8_t Keycode : FKeycodes)
        Held = Held || (Reply->keys[Keycode / 8] >> (Keycode % 8) & 1) != 0;
    std::free(Reply);
    return Held;
}
