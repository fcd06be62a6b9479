#pragma once

#include "BaseFrm.h"

// Base of the windows that never take the activation or the keyboard focus: the ring and the tool bars.
// A click on them reaches their controls while the active window stays active. Derived classes that set
// window flags of their own must keep Qt::WindowDoesNotAcceptFocus, and may change flags only while the
// window is hidden.
class TBaseNoActivateForm : public TBaseForm {
    Q_OBJECT

public:
    explicit TBaseNoActivateForm(QObject* AOwner = nullptr);
};
