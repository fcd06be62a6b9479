/*
 * Puts a page-thumbnail list box, built with the controller, in a margin-free layout so the list
 * fills the frame.
 */
#include "PageThumbFram.h"

#include "PageThumbListBox.h"

#include <QVBoxLayout>

TPageThumbFrame::TPageThumbFrame(QObject* AOwner, TWBController* AController)
    : TBaseFrame(AOwner), ListBox(new TPageThumbListBox(this, AController))
{
    ListBox->setObjectName(QStringLiteral("ListBox"));
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(ListBox);
}
