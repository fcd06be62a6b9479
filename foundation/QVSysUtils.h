#pragma once

// The operating-system helpers, one function class per area.
#include "QVFilefn.h"
#include "QVMathfn.h"
#include "QVRegfn.h"
#include "QVStrfn.h"
#include "QVSysfn.h"
#include "QVWinfn.h"
