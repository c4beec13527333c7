/* The modal questions the environment asks: file choosers, the folder
 * chooser, a text entry and an alert. Each becomes one VekQuestion asked
 * through vek_question_ask (environment/questions.h), so an answer given
 * in advance or the application's presenter answers it; with neither, as
 * in headless programs, it is not shown and answers as cancelled. So no
 * test and no headless run waits on a person. */
#ifndef VEK_ENVIRONMENT_DIALOGS_H
#define VEK_ENVIRONMENT_DIALOGS_H
#include "kernel/vek.h"

/* What a file dialog is told about types: in, the type to preselect; out,
 * the type chosen, and notype set when none was. */
typedef struct _dialog_typeinfo {
    char notype;
    t_fourcc type;
} t_dialog_typeinfo;

VEK_BEGIN_C
/* The starting folder the last file or folder question was given. */
VEK_API short dialog_lastfolder(void);

/* 0 when a file was chosen: its name in filename, its folder in *path and
 * the first listed type its name could have in info. */
VEK_API short envdialog_getfile(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                                short startfolder, const char *message, const char *prompt);
VEK_API short envdialog_savefile(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                                 short startfolder, const char *defaultname, const char *prompt, const char *message,
                                 short autoextension);
VEK_API short envdialog_choosefolder(short *path, short startfolder);
/* 0 and the text (at most size - 1 bytes) when answered */
VEK_API short envdialog_showtext(const char *title, const char *defaulttext, char *answer, long size);
/* the button chosen, 1 for the first; 2 when cancelled */
VEK_API long envdialog_advise(const char *title, const char *text, const char *button1, const char *button2);

/* Relaunching the program: the application installs how (null removes
 * it); without it, relaunch only says it cannot. */
VEK_API void environment_setrelaunch(long (*relaunch)(void));
VEK_API void envdialog_relaunch(void);
VEK_END_C
#endif
