/* The library's start-up: its kernel classes. */
#include "ui/desktop/desktop.h"
#include "ui/desktop/fontpanelwindow.h"

void vekdesktop_init(void)
{
    jpopupholder_initclass();
    caption_initclass();
    jucefontpanel_install();
}
