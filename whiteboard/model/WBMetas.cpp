#include "WBMetas.h"
