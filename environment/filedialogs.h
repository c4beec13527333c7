/* The kernel's file-dialog calls: open a file of given types, save under a
 * name with a choice of types, choose a folder. They prepare the arguments
 * and ask through the question seam (environment/dialogs.h); what they add
 * is memory: a dialog named by a four-character key starts where the last
 * open dialog of that key ended, and the remembered folders are kept across
 * runs in "vekdialogpaths.txt" in the preferences folder. They also hold
 * the one-shot settings made before a dialog. */
#ifndef VEK_ENVIRONMENT_FILEDIALOGS_H
#define VEK_ENVIRONMENT_FILEDIALOGS_H
#include "environment/dialogs.h"

#define FILEDIALOGS_FILENAME "vekdialogpaths.txt"

VEK_BEGIN_C
VEK_API void fileutils_init(void);       /* once; reads the remembered folders */
VEK_API void fileutils_saveprefs(void);  /* writes them */
VEK_API void fileutils_setdialogpath(t_fourcc key, const char *pathname);
/* The folder remembered for key: 0 when none (or the last save was cancelled). */
VEK_API short fileutils_getdialogpath(t_fourcc key);
/* A key from its text: at most four characters, padded with spaces. */
VEK_API t_fourcc fileutils_keyfromtext(const char *text);

VEK_API void dialog_setkey(t_fourcc code);
VEK_API void opendialog_pathset(short path);
VEK_API void saveasdialog_pathset(short path, short force);
VEK_API void open_promptset(const char *text);
VEK_API void open_messageset(const char *text);
VEK_API void saveas_promptset(const char *text);
VEK_API void saveas_messageset(const char *text);
VEK_API void saveas_autoextension(short flag);
VEK_API void saveas_setselectedtype(t_fourcc type);

VEK_API short open_dialog(char *filename, short *path, t_fourcc *type, const t_fourcc *types, long count);
VEK_API short open_dialog_filetypelist(char *filename, short *path, t_dialog_typeinfo *info,
                                       const t_filetypelist *typelist);
VEK_API short saveas_dialog(char *filename, short *path, short *format);
VEK_API short saveasdialog_extended(char *filename, short *path, t_fourcc *type, const t_fourcc *types, long count);
VEK_API short saveasdialog_extended_filetypelist(char *filename, short *path, t_dialog_typeinfo *info,
                                                 const t_filetypelist *typelist);
VEK_API short getfolder(short *path);
VEK_END_C
#endif
