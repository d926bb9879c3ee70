/*
 * Unbinds the three connection events when the object is destroyed, last declared first.
 */
#include "core/rg_TongXunShiJianLei.h"

rg_TongXunShiJianLei::~rg_TongXunShiJianLei()
{
    Destroy();
}

void rg_TongXunShiJianLei::Destroy()
{
    Disconnected.Unbind();
    DataReceived.Unbind();
    Connected.Unbind();
}
