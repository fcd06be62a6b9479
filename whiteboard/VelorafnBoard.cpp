/*
 * Copies canvas settings onto a controller: the colour and width of the pen style they name, the
 * page colour and the eraser radius.
 */
#include "VelorafnBoard.h"

#include "VeloraInfos.h"
#include "WBController.h"

void TVelorafnBoard::ApplyCanvasInfo(TWBController* AController, const TWBCanvasInfo* AInfo)
{
    TWBTool PenTool = wtNormalPen;
    switch (AInfo->GetPenStyle()) {
    case TWBCanvasInfo::wpsNormalPen:
        AController->SetPenColor(AInfo->GetNormalPenColor());
        AController->SetPenWidth(AInfo->GetNormalPenWidth());
        break;
    case TWBCanvasInfo::wpsAlphaPen:
        AController->SetPenColor(AInfo->GetAlphaPenColor());
        AController->SetPenWidth(AInfo->GetAlphaPenWidth());
        PenTool = wtAlphaPen;
        break;
    case TWBCanvasInfo::wpsPaiPen:
        AController->SetPenColor(AInfo->GetPaiPenColor());
        AController->SetPenWidth(AInfo->GetPaiPenWidth());
        PenTool = wtPaiPen;
        break;
    }
    // The tool changes only while some pen is active, so the eraser, a shape or the selection tool
    // stays chosen; PenTool stays wtNormalPen for the normal style.
    const TWBTool Tool = AController->GetTool();
    if (Tool == wtNormalPen || Tool == wtAlphaPen || Tool == wtPaiPen)
        AController->SetTool(PenTool);
    AController->SetBgColor(AInfo->GetPageColor());
    AController->SetEraserRadius(AInfo->GetEraserRadius());
}
