/*
 * A function-local static gives one TVeloraApp, made on first call.
 */
#include "VeloraAppObj.h"

TVeloraApp& VeloraApp()
{
    static TVeloraApp Instance;
    return Instance;
}
