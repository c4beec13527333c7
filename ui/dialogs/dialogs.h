/* The kernel-facing dialogs: a two-button alert that answers through a
 * callback, text alerts with a field and a toggle, the open, save and
 * choose-folder panels, a modal editor for a box's text and the
 * name-and-password dialog. Each is one question asked through
 * vek_question_ask (environment/questions.h), so an answer given in
 * advance is taken first and no test waits on a person; while the vek
 * object's "testing_dialogsuppress" is on, none of them shows anything and
 * each answers as the table in the functions' comments says. Main thread
 * only.
 *
 * vekdialogs_init publishes the name-and-password functions on the
 * symbols "name+password" and "name+password+remember" (the bound-object
 * slot holds the function), so outside code finds them by name. */
#ifndef VEK_UI_DIALOGS_DIALOGS_H
#define VEK_UI_DIALOGS_DIALOGS_H
#include "kernel/vek.h"
#include "kernel/files/fileformat.h"

typedef struct _jbox _jbox;

/* Called once the two-button alert closes: 1 for the first button, 0 for
 * the second, Escape or a cancel. */
typedef void (*jdialog_callback)(void *context, int result);

/* The name-and-password buffers hold this many bytes. */
#define JDIALOG_NAMEPASSWORD_SIZE 512

VEK_BEGIN_C
VEK_API void vekdialogs_init(void);

/* Shows the alert without blocking and answers 0; *component (when given)
 * receives the alert, or null when none is showing. Suppressed, answered
 * in advance or with no dialogs, the callback still runs later, with 0
 * (or the answer's first button: 1). */
VEK_API long jdialog_show2button_async(void *context, const char *title, const char *message, const char *button1,
                                       const char *button2, jdialog_callback callback, void **component);
/* Ends every open modal component with 0; whether any was open. */
VEK_API long jdialog_cancel_async(void);

/* OK or Yes 1, No 2, Cancel 0 (suppressed: 0); *textout a new copy of the
 * field's text on OK (free it with sysmem_freeptr). The flags are those of
 * cocoa_utils_textdialog; a toggle title adds the toggle. */
VEK_API long jdialog_showtext(const char *message, const char *text, long flags, char **textout);
VEK_API long jdialog_showtext_withtoggle(const char *message, const char *text, const char *toggletitle, long flags,
                                         char **textout, long *toggle);

/* A modal editor for the box's text over its box in view (null: the first
 * view of its patcher); flags bit 0: Return commits. 0 on OK with *textout
 * a new copy of the text; -1 otherwise, also at once when the box shows in
 * no view (and suppressed). */
VEK_API long jdialog_boxeditorwindow(_jbox *box, object *view, const char *label, const char *text, long flags,
                                     char **textout);

/* One file of the listed types: 0 chosen, 1 cancelled, -1 suppressed. */
VEK_API long jdialog_getfile_filetypelist(char *name, short *folder, t_filetype *type, const t_filetypelist *list,
                                          short startfolder, void *unused, const char *title);
/* Several items: with no type codes several files, with 'fold' among the
 * codes folders too. *list as cocoa_utils_openmultiplefiledialog answers
 * it; 0 chosen, 1 cancelled, -1 suppressed (*list null). */
VEK_API long jdialog_open_dialog_multi(_linklist **list, short startfolder, const t_fourcc *types, long count);
VEK_API long jdialog_choosefilesandfolders(_linklist **list, short startfolder);
/* One folder: 0 chosen (*folder its path id), 1 cancelled, -1 suppressed. */
VEK_API long jdialog_choosefolder(short *folder, short startfolder);
/* The save panel with no parent window: its answer, -1 suppressed. */
VEK_API long jdialog_savefile_filetypelist(char *name, short *folder, t_filetype *type, const t_filetypelist *list,
                                           short startfolder, const char *defaultname);

/* The name-and-password dialog, its fields starting with the buffers'
 * texts (JDIALOG_NAMEPASSWORD_SIZE bytes each). On Connect (or Return) the
 * texts go back into the buffers, cut to 511 bytes at a character, and the
 * toggle into *remember, and it answers 1; otherwise, and suppressed, 0
 * with the buffers untouched. Without a remember char there is no toggle.
 * The password is zeroed after use, never posted or logged, and nothing is
 * kept. */
VEK_API long jdialog_getnameandpasswordandremember(char *name, char *password, char *remember);
VEK_API long jdialog_getnameandpassword(char *name, char *password);
VEK_END_C
#endif
