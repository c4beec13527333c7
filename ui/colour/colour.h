/* The colour widgets (ui/colour/, library vekcolour): the boxy and colour
 * text buttons, the swatch palette, the colour picker, the colour panel
 * object, colour proxy and colour selector box, the colour well, the
 * segment bar, the SVG button box and a minimal text button box. vekcolour_init registers the
 * library's classes; the application calls it once after the patcher
 * layer is up. */
#ifndef VEK_UI_COLOUR_COLOUR_H
#define VEK_UI_COLOUR_COLOUR_H

void vekcolour_init(void);
#endif
