/* The application's start-up and shutdown stages, the main-thread pumps'
 * application object, the scheduler's suspend notifications and the small
 * entry points of the host-program edition.
 *
 * Start-up comes up in two stages and goes down in one, each once and on the
 * main thread: vek_early_startup (before the toolkit dispatches anything:
 * the layers' class-registration hooks, the kernel, the early steps),
 * vek_startup (from the application's initialise), vek_shutdown. Each is one
 * explicit list of steps, each one function of one library, timed by the
 * kernel's step runner: "-> label(arg)" before, "<- label(arg): ms" after,
 * at trace level. A step of a part this build does not hold has no
 * function: it says so once and does nothing. */
#ifndef VEK_APP_STARTUP_H
#define VEK_APP_STARTUP_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* The patcher layer and the user interface, once: the drawing layer, the
 * toolkit and the patcher and interface classes in their fixed order, each
 * step between its "-> name()" and "<- name(): ms" trace lines. Every call
 * after the first does nothing. */
VEK_API void jpatcher_api_init(void);
VEK_API extern char *g_vekapp_commandline;     /* the joined command line, or null; never freed */
VEK_API extern char g_vek_startupload_init;    /* 1 while the "init" start-up folder loads */
VEK_API extern short g_vek_resnum;
VEK_API extern long g_plug_audiooptions, g_plug_midioptions, g_plug_extraoptions;

VEK_API void vek_early_startup(void);
VEK_API long vek_startup(void);                /* always 0 */
VEK_API void vek_startup_phase2(void);
VEK_API void vek_shutdown(void);
/* The application's quit: closes every document window, waits for the
 * open web pages to close (at most a second), then quits the toolkit. */
VEK_API void vek_app_quit(void);
VEK_API void ad_load_tva(void);
VEK_API void ad_unload_tva(void);              /* releases the library ad_load_tva kept */
VEK_API void internals_initclass(void);
VEK_API void get_vekversion(void);
VEK_API void register_vekcore_interface(void);  /* installs the application's callback tables */

/* Safe mode from the modifier keys held at start-up: Shift, Alt and Super
 * (kernel modifier bits 2, 8 and 4) all down. */
VEK_API long vek_safemode_frommodifiers(long modifiers);
/* Removes LANG and sets the locale of every category: "en_US.UTF-8", or
 * "C.UTF-8" where the system lacks it. */
VEK_API void vek_startup_fixenvironment(void);
/* The process locale chosen at start-up ("en_US.UTF-8" or "C.UTF-8"). */
VEK_API const char *vek_startup_locale(void);

/* The application object "vekapplication" and its three pumps. */
VEK_API void vekapplication_init(void);
VEK_API void vekapplication_free(void);
VEK_API void vekapplication_triggerscheddequeue(void);
VEK_API void vekapplication_triggersysqelemdequeue(void);
VEK_API void vekapplication_triggerschedpoll(void);
VEK_API void vekapplication_finishquit(void);
VEK_API void vekapplication_addpackagefonts(void);

/* The scheduler's application-suspend notifications and stop test. */
VEK_API void sched_ui_init(void);
VEK_API void sched_notifyappsuspended(void);
VEK_API void sched_notifyappresumed(void);
VEK_API long sched_shouldstop(void);

/* Host-program edition. */
VEK_API void plug_getoptions(long *audio, long *midi, long *extra);
VEK_API void vft_init(void);
VEK_API void vft_exit(void);
VEK_API void vft_guiidle(void);
VEK_API void vft_idle(void);
VEK_END_C
#endif
