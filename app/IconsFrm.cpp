/*
 * Fills the shared toolbar image lists from resources and keeps one holder behind a file pointer
 * that is created and freed explicitly.
 */
#include "IconsFrm.h"

#include <QFileInfo>

namespace {

TIconsForm* GIconsForm = nullptr;

// Each name is prefix plus a two-digit index: "Board" and 7 give Board07.png. A missing image adds
// a null pixmap, so indexes stay aligned.
void LoadList(TPngImageList& AList, const char* APrefix, int ACount)
{
    for (int I = 0; I < ACount; ++I)
        AList.Add(QPixmap(QStringLiteral(":/Images/Toolbar/%1%2.png").arg(QLatin1String(APrefix)).arg(I, 2, 10,
                                                                                                       QChar(u'0'))));
}

} // namespace

QIcon TSystemImageList::IconOf(const QString& AFileName) const
{
    return FProvider.icon(QFileInfo(AFileName));
}

TIconsForm::TIconsForm()
{
    LoadList(pilVideoCap, "VideoCap", 11);
    LoadList(pilBoard, "Board", 8);
    tbBackground = QPixmap(QStringLiteral(":/Images/Toolbar/Background.png"));
}

TIconsForm* IconsForm()
{
    return GIconsForm;
}

void CreateIconsForm()
{
    // Later calls keep the first holder.
    if (!GIconsForm)
        GIconsForm = new TIconsForm;
}

void FreeIconsForm()
{
    delete GIconsForm;
    GIconsForm = nullptr;
}
