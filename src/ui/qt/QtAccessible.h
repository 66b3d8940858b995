#pragma once
// What assistive technology (screen readers, over AT-SPI on Linux) learns about the peers'
// widgets where Qt's own description does not fit them.

class QWidget;

#include <QAccessible>

// Radio buttons stay radio buttons to assistive technology although the controls, not Qt,
// keep them exclusive (Qt calls a radio button without its own exclusivity a check box), and
// widgets given a role with SetAccessibleRole take it. Safe to call more than once.
void InstallAccessibleFactory();

// What widget is to assistive technology (a window, a pane, a picture), where Qt's plain
// widgets cannot tell; it is named by its accessible name or, for a window, its title. Call
// before the widget is first shown.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
