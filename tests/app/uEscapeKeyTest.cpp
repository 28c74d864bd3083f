/*
 * Checks that TEscapeKey, though not given the widget, records an Escape press sent to it, and
 * that a query or Reset clears the record.
 */
#include "app/uEscapeKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void Send(QWidget& Target, QEvent::Type Type, int Key) {
    QKeyEvent Event(Type, Key, Qt::NoModifier);
    QApplication::sendEvent(&Target, &Event);
}

TEST(EscapeKey, RecordsAPressUntilTheNextQuery) {
    QWidget Target;
    TEscapeKey Escape;
    EXPECT_FALSE(Escape.Pressed());

    Send(Target, QEvent::KeyPress, Qt::Key_A);
    // Another key's press and an Escape release are both ignored.
    Send(Target, QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_FALSE(Escape.Pressed()) << "only a press of Escape counts";

    Send(Target, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(Escape.Pressed());
    EXPECT_FALSE(Escape.Pressed()) << "a query clears the record";

    Send(Target, QEvent::KeyPress, Qt::Key_Escape);
    Escape.Reset();
    EXPECT_FALSE(Escape.Pressed());
}

} // namespace
