/* The library's start-up: its kernel classes. The host program's device
 * window "tarnwind" is left out: no host starts this application. */
#include "ui/desktop/desktop.h"
#include "ui/desktop/fontpanelwindow.h"
#include "ui/desktop/glbox.h"

void vekdesktop_init(void)
{
    jpopupholder_initclass();
    caption_initclass();
    jucefontpanel_install();
    jglbox_initclass();
}
