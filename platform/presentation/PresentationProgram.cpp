/*
 * Returns the office-driven implementation with its default helper and pipe.
 */
#include "PresentationProgram.h"

#include "OfficePresentation.h"

std::unique_ptr<IPresentation> NewPresentationProgram()
{
    return std::make_unique<TOfficePresentation>();
}
