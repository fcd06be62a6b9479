#include "BaseNoActivateFrm.h"

TBaseNoActivateForm::TBaseNoActivateForm(QObject* AOwner) : TBaseForm(AOwner)
{
    // The input hint tells the window manager not to focus the window, the flag keeps Qt from asking it
    // to on a click, and showing does not activate it either.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
}
