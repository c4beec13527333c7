/* What the system and the process look like, the user's interface
 * language, and starting the application again. Plain reads of the
 * operating system; nothing here keeps state. */
#ifndef VEK_ENVIRONMENT_SHELL_SYSINFO_H
#define VEK_ENVIRONMENT_SHELL_SYSINFO_H
#include "kernel/types.h"

VEK_BEGIN_C
/* The system version packed as 0x00MMmmpp, each number written as two
 * decimal digits in its byte (12 gives 0x12). */
VEK_API long cocoa_utils_get_sysv(void);
VEK_API void cocoa_utils_get_sysvers(t_atom_long *major, t_atom_long *minor, t_atom_long *patch);
VEK_API symbol *cocoa_utils_get_systemversion(void);
VEK_API long cocoa_utils_get_pid(void);
VEK_API symbol *cocoa_utils_get_processname(void);
VEK_API long cocoa_utils_get_processorcount(void);
VEK_API t_atom_long cocoa_utils_get_physicalmemory(void);
VEK_API symbol *cocoa_utils_get_hostname(void);
/* One string object per command-line argument, owned by the array; null
 * when there are none. */
VEK_API _atomarray *cocoa_utils_get_arguments(void);
/* One entry per environment variable: its value read as atoms (quoted
 * first when it holds blanks, at most 256 atoms); null when empty. */
VEK_API _dictionary *cocoa_utils_get_environment(void);

/* The system's description, "Linux RELEASE MACHINE" (from uname), in one
 * buffer of 512 bytes rebuilt at each call. */
VEK_API const char *sysinfo_getosversionstring(void);
VEK_API const char *sysinfo_getarchitecture(void); /* "x64" */
/* Logs the system's description, the processor count, the memory and the
 * process name at info level (a start-up step). The environment is never
 * logged. */
VEK_API void sysinfo_init(void);
/* The process-information calls under the names externals use. */
VEK_API long sysinfo_gestalt_get_processorcount(void);
VEK_API t_atom_ulong sysinfo_gestalt_get_physicalmemory(void);
VEK_API symbol *sysinfo_gestalt_get_processname(void);
VEK_API symbol *sysinfo_gestalt_get_systemversion(void);
VEK_API symbol *sysinfo_gestalt_get_hostname(void);
VEK_API void sysinfo_gestalt_get_sysvers(long *major, long *minor, long *patch);
VEK_API long sysinfo_gestalt_get_sysv(void);
VEK_API long sysinfo_gestalt_get_pid(void);
VEK_API _atomarray *sysinfo_gestalt_get_arguments(void);
VEK_API _dictionary *sysinfo_gestalt_get_environment(void);

/* The first preferred interface language ("de-CH") and its display name
 * in the current locale, as new blocks freed with sysmem_freeptr. */
VEK_API void cocoa_utils_getpreferredlanguage(char **codeOut, char **nameOut);
VEK_API void cocoa_utils_getnameforlanguagecode(const char *code, char **nameOut);

/* 1: scroll bars are always shown (this platform has no overlay scroll
 * bar preference). */
VEK_API long cocoa_utils_getscrollbarpreference(void);
VEK_API void cocoa_utils_editmenustatus(void);

/* Starts the program "relaunch" beside the application's executable with
 * the executable's path and this process id, then asks the vek object to
 * quit: 0, or -1 when the program is missing or does not start. */
VEK_API long cocoa_utils_relaunchvek(void);
VEK_END_C

/* The packing of cocoa_utils_get_sysv and the version read from a release
 * text such as "6.1.0-18-amd64". */
long sysinfo_packversion(long major, long minor, long patch);
void sysinfo_parseversion(const char *release, long *major, long *minor, long *patch);
/* The language code of a locale name: "de_CH.UTF-8" gives "de-CH", "C"
 * and "POSIX" give "en". */
#ifdef __cplusplus
#include <string>
std::string sysinfo_languagecode(const char *locale);
/* Relaunch with the program looked up in the given folder. */
long sysinfo_relaunch_from(const std::string &folder);
#endif
#endif
