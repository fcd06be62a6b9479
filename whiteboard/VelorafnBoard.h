#pragma once

class TWBCanvasInfo;
class TWBController;

// The application's board settings as they reach a drawing controller.
class TVelorafnBoard {
public:
    TVelorafnBoard() = delete;

    // Pen colour and width of the chosen pen style, the pen tool of that style when a pen tool is
    // active, page colour and eraser radius.
    static void ApplyCanvasInfo(TWBController* AController, const TWBCanvasInfo* AInfo);
};
