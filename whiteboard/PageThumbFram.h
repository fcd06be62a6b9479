#pragma once

#include "BaseFram.h"

class TPageThumbListBox;
class TWBController;

// The page-thumbnail pane of the board window's resource panel: the list fills it.
class TPageThumbFrame : public TBaseFrame {
    Q_OBJECT

public:
    TPageThumbFrame(QObject* AOwner, TWBController* AController);

    TPageThumbListBox* ListBox;
};
