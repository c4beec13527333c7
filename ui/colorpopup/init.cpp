/* The library's start-up. */
#include "ui/colorpopup/colorpopup_internal.h"

// Registers the classes of the boxes, popup and colour editor.
void vekcolorpopup_init(void)
{
    colorpopup::boxes_initclasses();
    colorpopup::popup_initclass();
    coloreditor_initclass();
}
