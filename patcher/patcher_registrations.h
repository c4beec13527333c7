/* The class-registration hooks and builders of the patcher layer's files,
 * each filed by vek_patcher_register (patcher/ only). */
#ifndef VEK_PATCHER_REGISTRATIONS_H
#define VEK_PATCHER_REGISTRATIONS_H

void completion_register(void);       /* "newobj": the completion calls */
void oldtext_register(void);          /* old patcher text's builder */
void snapshot_register(void);         /* "jpatcher": "backtodefault" */
void legacy_creators_register(void);  /* "#N": the old creators */
void patchline_route_register(void);  /* "jpatchline": routing */
void jclipboard_register(void);       /* "vek": the class "clipboard" */
void tabs_register(void);             /* "jpatcher": the tab attributes and lookups */
#endif
