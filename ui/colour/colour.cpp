/* The library's start-up. */
#include "ui/colour/colour.h"
#include "ui/colour/colorpanel.h"
#include "ui/colour/colorwell.h"
#include "ui/colour/rectbar.h"
#include "ui/colour/svgcolor.h"
#include "ui/colour/textbutton.h"

// Runs six class initialisers in turn; colorwell's returns at once when its class already exists,
// so repeating it is harmless.
void vekcolour_init(void)
{
    colorpanel_initclass();
    colorselector_initclass();
    colorwell_initclass();
    rectbar_initclass();
    svgcolor_initclass();
    textbutton_initclass();
}
