/* Simple preferences: one dictionary shared by every part that remembers a
 * small value without declaring an attribute, kept for the whole run and
 * written as "veksimplepreferences.json" in the preferences folder shortly
 * after each store into it (one write per main-thread pass, however many
 * stores). Users read and write it with the ordinary dictionary calls. */
#ifndef VEK_ENVIRONMENT_SIMPLEPREFS_H
#define VEK_ENVIRONMENT_SIMPLEPREFS_H
#include "kernel/vek.h"

#define SIMPLEPREFS_FILENAME "veksimplepreferences.json"

VEK_BEGIN_C
VEK_API void simpleprefs_init(void);               /* once; later calls do nothing */
VEK_API _dictionary *simpleprefs_dictionary(void); /* never freed; null before simpleprefs_init */
/* At quit: a store still waiting for its write is written, and the
 * watchers are freed. */
VEK_API void simpleprefs_shutdown(void);
VEK_API void *simpleprefs_watcher_new(void);
VEK_API void simpleprefs_watcher_notify(void *x, symbol *s, symbol *msg, void *sender, void *data);
VEK_API void simpleprefs_watcher_qfn(void *x);
VEK_END_C
#endif
