/* The modal questions the environment asks: file choosers, the folder
 * chooser, a text entry and an alert. The interface installs the real ones
 * (environment_setdialogops); an alert without them goes to the
 * application's window interface when one is installed. Otherwise, as in
 * headless programs, each question takes the next answer given in advance
 * (dialog_answer_push) or else answers as cancelled. So no test and no
 * headless run waits on a person. */
#ifndef VEK_ENVIRONMENT_DIALOGS_H
#define VEK_ENVIRONMENT_DIALOGS_H
#include "kernel/vek.h"

/* What a file dialog is told about types: in, the type to preselect; out,
 * the type chosen, and notype set when none was. */
typedef struct _dialog_typeinfo {
    char notype;
    t_fourcc type;
} t_dialog_typeinfo;

typedef struct environment_dialog_ops {
    /* 0 when a file was chosen: its name in filename, its folder in *path */
    short (*getfile)(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                     short startfolder, const char *message, const char *prompt);
    short (*savefile)(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                      short startfolder, const char *defaultname, const char *prompt, const char *message,
                      short autoextension);
    short (*choosefolder)(short *path, short startfolder);
    /* 0 and the text (at most size - 1 bytes) when answered */
    short (*showtext)(const char *title, const char *defaulttext, char *answer, long size);
    /* the button chosen, 1 for the first */
    long (*advise)(const char *title, const char *text, const char *button1, const char *button2);
    void (*relaunch)(void);
} environment_dialog_ops;

/* An answer given in advance: result 0 chooses (the folder by its native
 * path, the file name, the type, the text, the button), non-zero cancels. */
typedef struct _dialog_answer {
    short result;
    const char *folder;
    const char *filename;
    t_fourcc type;
    const char *text;
    long button;
} t_dialog_answer;

VEK_BEGIN_C
VEK_API void environment_setdialogops(const environment_dialog_ops *ops); /* copied; null: the headless ones */
VEK_API void dialog_answer_push(const t_dialog_answer *answer);
VEK_API void dialog_answer_clear(void);
/* The starting folder the last file or folder question was given. */
VEK_API short dialog_lastfolder(void);

VEK_API short envdialog_getfile(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                                short startfolder, const char *message, const char *prompt);
VEK_API short envdialog_savefile(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                                 short startfolder, const char *defaultname, const char *prompt, const char *message,
                                 short autoextension);
VEK_API short envdialog_choosefolder(short *path, short startfolder);
VEK_API short envdialog_showtext(const char *title, const char *defaulttext, char *answer, long size);
VEK_API long envdialog_advise(const char *title, const char *text, const char *button1, const char *button2);
VEK_API void envdialog_relaunch(void);
VEK_END_C
#endif
