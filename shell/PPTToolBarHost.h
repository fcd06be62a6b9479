#pragma once

#include "PPTToolBarFrm.h"

// The slide-show bars' view of the program: the application object's target, the tool-bar opacity
// setting and the shared tool-bar images.
class TPPTToolBarHost : public IPPTToolBarHost {
public:
    bool IsSlideShowTarget() const override;
    uchar ToolBarAlphaValue() const override;
    QIcon BoardImage(int AIndex) const override;
    QPixmap ToolBarBackground() const override;
};
