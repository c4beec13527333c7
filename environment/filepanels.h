/* The file choosers' bridge between the kernel's file types (type codes
 * and suffixes) and a chooser's types (extensions, descriptions, wildcard
 * patterns): the save chooser's choice of types, the open chooser's
 * patterns, and the chosen items back as path ids, names and types. Every
 * chooser is a VekQuestion (environment/questions.h). Main thread only. */
#ifndef VEK_ENVIRONMENT_FILEPANELS_H
#define VEK_ENVIRONMENT_FILEPANELS_H
#include "kernel/vek.h"
#include "kernel/files/fileformat.h"

#ifdef __cplusplus
#include "environment/questions.h"

#include <string>
#include <vector>

/* The save chooser's types for a list: one choice a description, the
 * extensions of every entry with that description in list order; a
 * default name whose extension is a later choice's puts that one first.
 * With no usable entry (an empty list, or only "TEXT" or 0): the single
 * choice "File (*.*)" and *anyfile set. Descriptions end with their
 * patterns, "D (*.e1, *.e2)". */
std::vector<VekFileType> filepanels_savetypes(const t_filetypelist *list, const char *defaultname, bool *anyfile);
/* The name the save chooser shows: the default name without its extension,
 * unless any file is offered. */
std::string filepanels_shownname(const char *defaultname, bool anyfile);
/* The open chooser's patterns for a list, "*.a;*.b" (empty: any file). */
std::string filepanels_patterns(const t_filetypelist *list);
/* The type of a saved file: the entry that offered the chosen extension,
 * kind 0 and code 0 when none did, the list's first entry when any file
 * was offered. */
t_filetype filepanels_savedtype(const std::string &chosenpath, const std::vector<VekFileType> &types, bool anyfile,
                                const t_filetypelist *list);
/* A chosen path as a path id and a file name: 0, or 1 with an error posted
 * for a name longer than a name buffer holds (never cut short). Text that
 * is not UTF-8 is conformed first. */
short filepanels_splitchosen(const std::string &path, short *folder, char *filename);
#endif

/* A chosen item of the several-items chooser, in the list it answers. */
typedef struct _filepanel_item {
    short path;
    char name[VEK_FILENAME_MAX];
    t_fourcc type;
} t_filepanel_item;

VEK_BEGIN_C
/* 0 when a file was chosen, -1 when cancelled. */
VEK_API long cocoa_utils_savedialog_filetypelist(void *view, char *filename, short *path, t_filetype *type,
                                                 const t_filetypelist *list, short startpath, const char *defaultname);
/* 0 chosen, 1 cancelled. */
VEK_API long cocoa_utils_openfiledialog_filetypelist(const char *title, short startpath, char *filename, short *path,
                                                     t_filetype *type, const t_filetypelist *list, long folders);
VEK_API long cocoa_utils_openfiledialog(const char *title, short startpath, char *filename, short *path,
                                        t_fourcc *type, const t_fourcc *types, long count, long folders);
/* flags: 1 files, 2 folders, 4 several; *list a read-only linked list of
 * t_filepanel_item it frees, or null when cancelled. */
VEK_API long cocoa_utils_openmultiplefiledialog(const char *title, short startpath, _linklist **list, void *ignored,
                                                const t_fourcc *types, long count, long flags);
VEK_END_C
#endif
