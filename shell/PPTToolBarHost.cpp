#include "PPTToolBarHost.h"

#include "IconsFrm.h"
#include "VeloraAppObj.h"
#include "VeloraInfos.h"

bool TPPTToolBarHost::IsSlideShowTarget() const
{
    return VeloraApp().TargetKind == tkSlideShow;
}

uchar TPPTToolBarHost::ToolBarAlphaValue() const
{
    return AppInfo().GetSettingsInfo()->GetGeneralSettings()->GetToolBarAlphaValue();
}

QIcon TPPTToolBarHost::BoardImage(int AIndex) const
{
    return IconsForm() ? IconsForm()->pilBoard.Icons(AIndex) : QIcon();
}

QPixmap TPPTToolBarHost::ToolBarBackground() const
{
    return IconsForm() ? IconsForm()->tbBackground : QPixmap();
}
