/* Handing addresses and files to the desktop: xdg-open for a web address
 * or a file, and the file manager for showing a file in its folder (the
 * D-Bus method org.freedesktop.FileManager1.ShowItems through gdbus when a
 * session bus is there, else xdg-open of the folder). Programs are started
 * directly with one argument each, never through a shell, and reaped in
 * the background. The nobox class "workspace" ("revealinfinder" folder,
 * name) reveals through the same road, and "open" (folder, name, program)
 * starts the program with the file. */
#ifndef VEK_ENVIRONMENT_SHELL_DESKTOPOPEN_H
#define VEK_ENVIRONMENT_SHELL_DESKTOPOPEN_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Opens an "http:" or "https:" address, or a "file:" address naming a
 * regular file that is not executable: 0, else an errno (EINVAL for an
 * address refused, or the start's error). */
VEK_API int desktop_openurl(const char *url);
/* Shows the file or folder at a native path in the file manager: 0 or an errno. */
VEK_API int desktop_reveal(const char *native);
/* Starts a program (its name looked up on PATH) with the file at a native
 * path as its one argument: 0, else an errno (EINVAL without a program or
 * an absolute path, or the start's error). */
VEK_API int desktop_openwith(const char *program, const char *native);
/* The class "workspace" (a "vek" registration hook of the environment). */
VEK_API void workspace_initclass(void);
VEK_END_C
#endif
