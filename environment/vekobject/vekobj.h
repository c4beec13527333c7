/* The kernel object "vek": the one instance of the nobox class "vek", bound
 * as the thing of the symbol "vek" from kernel start-up on, through which
 * patchers and code reach the application's settings, queries and
 * services by message name. It also owns the process-wide switches that
 * its settings messages write.
 *
 * The instance is made once and never freed; every message runs on the
 * sender's thread. Queries answer through a receiver symbol given as their
 * last argument: its thing gets "int", "float", "list" or a message named
 * by the answered symbol; an unbound receiver gets nothing. */
#ifndef VEK_ENVIRONMENT_VEKOBJ_H
#define VEK_ENVIRONMENT_VEKOBJ_H
#include "kernel/vek.h"

typedef struct _vekobj {
    object v_ob;
    object *v_activewindow;
    object *v_activenonfloatingwindow;
    t_atom_long v_eventinterval;
    symbol *v_fontpanelfontname;
    double v_fontpanelfontsize;
    double v_mixerlatency;
    double v_mixerramptime;
    double v_fontpanelfontcolor[4];
    t_atom_long v_locked;
    char v_fontpanelfontface;
    char v_mixerparallel;
    char v_mixerasyncmode;
    char v_mixergbitmode;
    char v_openvekzip;
    char v_scrollbarmode;
    char v_arrowkeysscrollpatcher;
    char v_nativefontpanel;
    char v_quitting;
    char v_isruntime;
    char v_islib;
    symbol *v_vekurlproxy;
    symbol *v_pbs;                     /* service environment: "production" or "development" */
    char v_disablevirtualmidisources;
    char v_disablevirtualmididestinations;
    _clock *v_serverclock;
} t_vekobj;

VEK_BEGIN_C
/* Makes the class and the instance and binds it (idempotent). */
VEK_API void m_obj_init(void);
VEK_API void vek_initclass(void);
VEK_API void *vek_new(void);
VEK_API t_vekobj *vek_getinstance(void);        /* null before m_obj_init */

/* Start-up steps: the class-registration hook of "vek" and the patcher
 * link, filed before the class is made; in a program without the
 * application's own steps, the instance with the saved search path read
 * (vekobj_start) and, once the preferences are read, the remote server
 * (vekobj_startremote). */
VEK_API void vekobj_register(void);
VEK_API void vekobj_start(void);
VEK_API void vekobj_startremote(void);

/* The search-path link with a remote peer (class "remotevekpathsync"); a
 * start-up step, later calls do nothing. */
VEK_API void remotevekpathsync_initclass(void);

/* Class-registration hooks of the class "vek" filed by this library. */
VEK_API void vekobj_register_interface(vekclass *c);

/* Symbol attributes of the instance by name. */
VEK_API symbol *preferences_getsym(const char *name);
VEK_API t_vek_err preferences_setsym(const char *name, symbol *value);

/* The quit procedure that "quit" (deferred) and "quitnow" run. Without one
 * installed, the "quitting" attribute is set and the headless main loop is
 * asked to end (vek_mainloop_requestquit). */
typedef void (*vek_quit_fn)(void);
VEK_API void vek_setquitprocedure(vek_quit_fn fn);

/* Where "importfontscale" goes besides g_vek_importfontscale: the drawing
 * layer's font table. A layer files its follower from its start-up step
 * (the label names it in the trace); filing hands it the scale set so far,
 * and every follower takes each new scale in filing order. */
typedef void (*vek_importfontscale_fn)(double scale);
VEK_API void vek_importfontscale_extend(const char *label, vek_importfontscale_fn fn);

/* Overdrive: through the preference attribute "overdrive" when the
 * preferences have added it, else straight to the scheduler. */
VEK_API void vek_setoverdrive(long on);
/* The unpacker "openprojecturl" hands a downloaded project archive to
 * (the environment installs the projects' own). */
/* The "enablefontfallback" setting (1 at start). The toolkit has no switch
 * for its font fallback, so the setting is only kept. */
VEK_API long vek_fontfallback_enabled(void);
/* The document "openfilefront" opened under a front name, or null. */
VEK_API void *vek_openfront(symbol *name);
VEK_API void vek_setprojectunpacker(object *(*unpack)(const char *archive, short folder));
VEK_API long vek_lockoverdrive(long a);
VEK_API long vek_unlockoverdrive(long a);
VEK_API long vek_safemode_get(void);

/* Process-wide switches written by the vek object's settings messages. */
VEK_API extern char g_vek_preempt;
VEK_API extern char g_vek_wantpreempt;
VEK_API extern signed char g_vek_lockpreempt;
VEK_API extern char g_vek_savepreempt;
VEK_API extern double g_vek_flushrate;
VEK_API extern short g_vek_defaultpatcherwidth;
VEK_API extern short g_vek_defaultpatcherheight;
VEK_API extern int g_vek_scrollbarwidth;
VEK_API extern char g_vek_autoboxedit_patching;
VEK_API extern char g_vek_selecttextonclick_patching;
VEK_API extern double g_vek_importfontscale;
VEK_API extern char g_buffer_cords_to_image;
VEK_API extern t_atom_long g_vek_buffer_to_image_length_or_width;
VEK_API extern long g_vek_maxdeferredpaintrects;
VEK_API extern char g_vek_notypeinfo;
VEK_API extern char g_vek_postobjectcasts;
VEK_API extern char g_vek_showstylemap;
VEK_API extern char g_vek_setdlgtofilepath;
VEK_API extern char g_vek_sort_patcher_dict_on_save;
VEK_API extern char g_vek_enabledatabase;
VEK_API extern char g_vek_nostatusitem;
VEK_API extern char g_vek_safemode;
VEK_API extern char g_vek_optionsdirty;
VEK_API extern char g_vek_tarnstartup;
VEK_API extern char g_vek_testing_dialogsuppress;
VEK_API extern char g_vek_nopclose;
VEK_API extern double g_timer_increment;
VEK_API extern char g_vek_messagecontext[4];
VEK_API extern symbol *g_vek_refgensourcepath;
VEK_API extern symbol *g_vek_refgendestinationpath;
VEK_API extern symbol *g_vek_refgentestpath;
VEK_END_C
#endif
