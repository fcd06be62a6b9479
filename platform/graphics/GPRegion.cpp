#include "GPRegion.h"
