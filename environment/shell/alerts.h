/* The application's alerts: plain warnings, yes/no/cancel questions, the
 * save-changes question of a document window, questions with the caller's
 * buttons, the text-entry dialog, and the quit procedure that asks every
 * document window to close. All of them ask through vek_question_ask
 * (environment/questions.h).
 *
 * Answers: 1 for the first button, 3 for the second, 2 for the third (3
 * again when the third title is empty); 0 when nothing was shown. Only
 * ouchstring may be called off the main thread. */
#ifndef VEK_ENVIRONMENT_SHELL_ALERTS_H
#define VEK_ENVIRONMENT_SHELL_ALERTS_H
#include "kernel/types.h"

#include <stdarg.h>

VEK_BEGIN_C
/* A warning with an OK button; from another thread it is shown later on
 * the main thread, and dropped while another such warning waits. */
VEK_API void ouchstring(const char *format, ...);
VEK_API void ouchstring_va(const char *format, va_list args);
/* Yes 1, No 3, Cancel 2. */
VEK_API long advise(const char *format, ...);
/* A null button2 or button3 leaves that button out. */
VEK_API long advise_explain(char *message, const char *explanation, const char *button1, const char *button2,
                            char *button3);
/* The save-changes question of a window: Save 1, Cancel 3, Don't Save 2;
 * Cancel too when it cannot be shown (no dialogs, no answer). */
VEK_API long wind_advise(object *window, const char *format, ...);
VEK_API long wind_advise_explain(object *window, char *message, const char *explanation, const char *button1,
                                 const char *button2, char *button3);
/* Disable Save (Cancel) in the next save-changes question only. */
VEK_API void wind_nosave(void);
VEK_API void wind_nocancel(void);
VEK_API extern char g_vek_advise_nosave;
VEK_API extern char g_vek_advise_nocancel;
/* Set once a quit has been committed; stays set. */
VEK_API extern char g_vek_quit;

/* The alert every question ends in. view: the window's view, or null for
 * an application-modal alert; title1 is required; only the low byte of the
 * enabled flags counts. */
VEK_API short wind_advise_impl(void *view, const char *message, const char *informative, const char *title1,
                               const char *title2, const char *title3, long enabled1, long enabled2,
                               long enabled3);

/* Text-entry dialog flags. */
enum {
    TEXTDIALOG_PASSWORD = 0x02,
    TEXTDIALOG_NOFIELD = 0x04,
    TEXTDIALOG_NOCANCEL = 0x08,
    TEXTDIALOG_YESNO = 0x10,
    TEXTDIALOG_TOGGLE = 0x20,
    TEXTDIALOG_YESNO_NOCANCEL = 0x40
};
/* OK or Yes 1, No 2, Cancel 0. *outText receives a new block of the entered
 * text (free it with sysmem_freeptr) on OK/Yes with a field, else null;
 * *ioToggle is the check box's state in and out. */
VEK_API long cocoa_utils_textdialog(const char *message, const char *text, const char *toggleTitle, long flags,
                                    char **outText, long *ioToggle);

/* The quit procedure: closes every document window and quits unless one
 * refuses. Reached through the window interface and the vek object. */
void wind_quit(void);
/* Its two halves, for a quit that waits between them: closes every
 * document window, 1 when all closed (the quit is then under way), 0 when
 * one refused or a debugging session forbids it; and the commit, which
 * quits the toolkit. */
long wind_quit_closeall(void);
void wind_quit_commit(void);
/* Marks every document window's patcher clean; 0 when all were marked. */
long wind_allclean(void);
long wind_clean(object *owner);
/* The deferred half of ouchstring. */
void warn_exec(void);
VEK_END_C
#endif
