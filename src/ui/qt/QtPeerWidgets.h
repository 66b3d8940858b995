#pragma once
// Which Qt widget shows a control: for the peers, which find each other's widgets by it, and
// for the tests and benches that drive and read the real widgets.

class QLabel;
class QWidget;
class TControl;
class TLabeledEdit;

// The widget that shows control (nullptr while it has no peer): the one that takes the
// focus and the control's bounds.
QWidget* QtWidgetOf(const TControl& control);
// The label widget of a labelled edit (nullptr while it has no peer).
QLabel* QtLabelOf(const TLabeledEdit& edit);
