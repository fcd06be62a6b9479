#include "QVGDIPUtils.h"
