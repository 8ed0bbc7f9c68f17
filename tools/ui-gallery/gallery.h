// The gallery's pages: each draws one picture's worth of the toolkit into a started frame.
#pragma once

#include "ui/backgrounds.h"
#include "ui/ui.h"

namespace launcher::gallery {

void drawWidgets(Ui& ui);
void drawTextSamples(Ui& ui);
void drawSprites(Ui& ui);

}  // namespace launcher::gallery
