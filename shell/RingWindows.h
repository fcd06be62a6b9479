#pragma once

#include "RingTargets.h"

// The ring's real board window, camera window and slide-show bars.
TRingParts ProgramRingParts();
