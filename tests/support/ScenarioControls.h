#pragma once
// What the main window's controls hold, as the scenario table names it: each harness checks
// its widgets against this after every step, and the fake backend, whose widgets are the
// controls, reads the window through it. A field added to the table is added here once.

#include "support/Scenario.h"

class TQuorvel_Form1;

TObserved ObserveControls(const TQuorvel_Form1& form);
