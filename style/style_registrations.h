/* The class-registration hooks and patcher links of the style layer's
 * files, each filed by vek_style_register (style/ only). */
#ifndef VEK_STYLE_REGISTRATIONS_H
#define VEK_STYLE_REGISTRATIONS_H

void boxcolor_register(void);      /* "vek": "boxcolor", "getboxcolor" */
void defaults_links_register(void);
void patchercolors_register(void);
void styledict_register(void);
void stylelinks_register(void);    /* "jpatcher", "newobj" and the style links */
void vekmessages_register(void);   /* "vek": the colour messages */
#endif
