#pragma once
// The Escape key as the run loop asks for it: held down now, or pressed
// since the last query. While a run holds the thread without processing
// events, key events wait in the queue; on X11 the keyboard state is
// therefore also read from the X server (a keymap query), which sees the key
// while it is held. Presses that reach the application's event filter are
// recorded on every platform.

#include <QObject>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

class TEscapeKey : public QObject {
    Q_OBJECT
public:
    // Installs itself as the application's event filter. On the "xcb"
    // platform it also queries the X keymap (never elsewhere: under the
    // offscreen platform the X11 interface exists but its connection is
    // unusable).
    explicit TEscapeKey(QObject* Parent = nullptr);
    ~TEscapeKey() override;

    // True when Escape is held now (X11) or a press of it reached the
    // application since the last call or Reset(). Clears the record.
    bool Pressed();

    // Forgets the presses recorded so far.
    void Reset();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool HeldNow();

    xcb_connection_t* FConnection = nullptr; // null when not on X11
    std::vector<uint8_t> FKeycodes;          // keycodes that carry Escape
    bool FPressed = false;
};
