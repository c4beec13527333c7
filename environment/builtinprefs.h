/* The preferences of the environment as a whole (patching, scheduler,
 * mixer, folders, graphics engine, external editor, the logging of the node
 * bridge and of the export-target server), defined on the class "vek" by
 * its registration hook, the hooks that title and shape the Preferences
 * window, and the fixed default and system font names.
 *
 * The switches below are owned here until the parts that read them exist;
 * their readers only read them. */
#ifndef VEK_ENVIRONMENT_BUILTINPREFS_H
#define VEK_ENVIRONMENT_BUILTINPREFS_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void preferences_vekclass(vekclass *c);

/* On/off switches of the options without a reader elsewhere. */
VEK_API extern char g_pref_autofixwidth, g_pref_segpatchcords, g_pref_assistance, g_pref_layoutbubbles,
    g_pref_autoconnectusesmouseposition, g_pref_patchingmechanics, g_pref_vekatstartup, g_pref_filebrowseratstartup,
    g_pref_helpinlockedpatchers, g_pref_loadbangonpaste, g_pref_probeenable, g_pref_eventprobing,
    g_pref_disableschedstop, g_pref_startuptour, g_pref_autocompletionspace, g_pref_imprint_setdefaults,
    g_pref_checkforupdates, g_pref_restorewindows, g_pref_useexternaleditor, g_pref_showpatcherstyle,
    g_pref_prioritizepatchlines, g_pref_savesingletons, g_pref_constrainduplicates, g_pref_savedependencies,
    g_pref_n4v_debug_log_enabled, g_pref_zepo_server_autostart;
/* Nonzero unless "crashrecovery" is "Never". */
VEK_API extern char g_pref_recoveredits;

VEK_API void preferences_preempt(void *attr, signed char value);
VEK_API void preferences_zepo_attr_modified(void);

/* The embedded browser's remote debugging port (the browser reads it when
 * it starts). */
VEK_API void cweb_setremotedebuggingport(t_atom_long port);
VEK_API t_atom_long cweb_getremotedebuggingport(void);

/* Fixed font names. */
VEK_API symbol *preferences_getdefaultfontname(void);
VEK_API double preferences_getdefaultfontsize(void);
VEK_API symbol *preferences_getsystemfontname(void);
VEK_API symbol *systemfontsym(void); /* the system font's name, as the look asks it */
VEK_API symbol *preferences_getsystemfontname_style(long bold, long italic);
VEK_END_C
#endif
