#pragma once

#include "Presentation.h"

#include <memory>

// The presentation program that the program drives, chosen here and nowhere else.
std::unique_ptr<IPresentation> NewPresentationProgram();
