#pragma once
// Waiting in the Qt backend tests: the events are handled as the event loop handles them while
// the test waits for a state (a window active, a list shown, a value set), for at most Qt's
// usual five seconds times the tests' time factor (support/TimeScale.h), which only a hang
// runs into.

#include "support/TimeScale.h"

#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <utility>

inline constexpr int kWaitLimitMs = 5000;

// Handles events until done() holds; false when it never did within the limit.
template <typename Done>
bool WaitFor(Done&& done, int limitMs = kWaitLimitMs)
{
    return QTest::qWaitFor(std::forward<Done>(done), ScaledMs(limitMs));
}

// Handles events until the window is the active one; false when it never became so.
inline bool WaitForWindowActive(QWidget* window) { return QTest::qWaitForWindowActive(window, ScaledMs(kWaitLimitMs)); }
inline bool WaitForWindowActive(QWindow* window) { return QTest::qWaitForWindowActive(window, ScaledMs(kWaitLimitMs)); }
