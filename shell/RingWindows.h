#pragma once

#include "RingTargets.h"

// The ring's real slide-show bars and the presentation program behind TPPTInfo.
TRingParts ProgramRingParts();
