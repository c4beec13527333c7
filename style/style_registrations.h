/* The class-registration hooks of the style layer's files, each filed by
 * vek_style_register (style/ only). */
#ifndef VEK_STYLE_REGISTRATIONS_H
#define VEK_STYLE_REGISTRATIONS_H

void boxcolor_register(void);      /* "vek": "boxcolor", "getboxcolor" */
void stylelinks_register(void);    /* "newobj": the object box's style attributes */
void vekmessages_register(void);   /* "vek": the colour messages */
#endif
