/* Packages: folders that extend the environment, found in the package
 * roots, described by their "package-info.json", switched on and off by the
 * user's state file "vekpackages.json", put on the search path while
 * enabled, and installed, removed and backed up in the user's package
 * folder. Everything here runs on the main thread; only the backup
 * archiving runs in threads of its own, joined before the program quits.
 *
 * The package information dictionary maps a package name to its
 * description; it is replaced by every scan, and only this layer writes it.
 * Domain codes name where a copy came from: 1 built-in, 2 elsewhere (the
 * interface translation), 4 the user's package folder, 32 the program's
 * and the shared roots. Where names from descriptions, archives or folders
 * are used to move, write or delete, a name that is empty, "." or "..", or
 * holds a separator, is refused and nothing is touched for it. */
#ifndef VEK_ENVIRONMENT_PACKAGES_PACKAGES_H
#define VEK_ENVIRONMENT_PACKAGES_PACKAGES_H
#include "kernel/vek.h"

#ifdef __cplusplus
#include <string>
#include <vector>
#endif

enum {
    PACKAGE_DOMAIN_BUILTIN = 1,
    PACKAGE_DOMAIN_OTHER = 2,
    PACKAGE_DOMAIN_USER = 4,
    PACKAGE_DOMAIN_USERCOPY = 16,
    PACKAGE_DOMAIN_INSTALLATION = 32
};
#define PACKAGE_USER_FOLDER_ID 32767   /* names the user's package folder in the domain tests */

VEK_BEGIN_C
/* ---- start-up, scanning and suspension ---- */
VEK_API void packages_initpaths(void);
VEK_API void packages_path_build(void);
VEK_API void packages_startup(void);
VEK_API long packages_suspend_startup(void);   /* -1 once package start-up has run */
VEK_API void packages_resume_startup(void);
VEK_API long packages_instartup(void);
/* Stops the watchers and joins the backup threads still running (quit). */
VEK_API void packages_shutdown(void);

/* ---- lookups ---- */
VEK_API _dictionary *packages_getinfo(void);          /* the package information dictionary (borrowed) */
VEK_API _dictionary *packages_getdescription(symbol *name); /* borrowed; null when unknown */
VEK_API long packages_getenable(symbol *name);
VEK_API long packages_getactivedomain(symbol *name);
VEK_API symbol *packages_getlogicalname(symbol *name);
VEK_API symbol *packages_verifypackagename(symbol *name);
VEK_API short packages_getpackagepath_caseinsensitive(const char *name);
VEK_API short packages_getpackagepath(symbol *name);
VEK_API const char *const *packages_getsearchpaths(void);
VEK_API _dictionary *packages_getinfo_fordomain(symbol *name, long domain);
VEK_API long packages_is_domain_newer_than_info(symbol *name, long domain, _dictionary *description,
                                                _dictionary **result);
VEK_API long packages_verifyversions(symbol *name, _dictionary *description);
VEK_API _dictionary *packages_cloneinfo(long reduce);
/* Calls back with the absolute path of every export-target folder of the
 * packages that declare them, for a version of major number 1 only. */
typedef void (*packages_target_fn)(const char *path);
VEK_API void packages_registerzepotargets(const char *version, packages_target_fn callback);
VEK_API long packages_hasupdates(void);
VEK_API void *packages_getserverpackages(void);
VEK_API void packages_handlesupportfolder(short path);
VEK_API void packages_settranslation(const char *name, short path);
VEK_API void sysinfo_getosversion(long *major, long *minor, long *patch);
/* The user's package folder ("Packages" in the user's Vek folder), made
 * when missing; 0 when it cannot be had. */
VEK_API short packages_userfolder(void);
/* Non-zero when a single name may be used as a file or folder name inside
 * a folder; otherwise posts an error naming what it was refused for. */
VEK_API long packages_nameok(const char *name, const char *what);

/* ---- path tables ---- */
VEK_API void packages_cachepathsforpackage(short path, symbol *name, long recurse);
VEK_API void packages_uncachepathsforpackage(symbol *name);
VEK_API symbol *packages_pathowner(short path);   /* null when no package owns it */

/* ---- start-up items, examples and extras ---- */
VEK_API void startup_doload(short folder);
VEK_API void startup_load(const char *name);
VEK_API void startup_load_from_packages(const char *name);
/* Start-up steps: the kernel's package calls (filed before the kernel
 * starts), and the start-up folders "init" and "extensions" from the search
 * path and from the packages. */
VEK_API void packages_register(void);
VEK_API void packages_load_init(void);
VEK_API void packages_load_init_frompackages(void);
VEK_API void packages_load_extensions(void);
VEK_API void packages_load_extensions_frompackages(void);
VEK_API long extras_filter(t_fourcc type, const char *filename);
VEK_API long examples_filter(t_fourcc type, const char *filename);
VEK_API long prefeditors_filter(t_fourcc type, const char *filename);
VEK_API void fileusage_addpackage(binbuf *report, symbol *name, long argc, const atom *argv);

/* ---- installation and state ---- */
VEK_API long packages_unpack(short folder, const char *name, long replace, long mark);
VEK_API void packages_unpack_defertorestart(short folder, const char *file, const char *package_name);
VEK_API long packages_removepackage(symbol *name);
VEK_API void packages_backup_package(short folder, const char *name);
VEK_API void packages_enablepackage_internal(symbol *name, long state, long notify);
VEK_API void packages_enablepackage_updatedict(_dictionary *d, symbol *name, long state);
VEK_API long packages_setactivedomain(symbol *name, long domain);
VEK_API long packages_needsrestart(short folder);
VEK_API long packages_ismodified(symbol *name);
VEK_API void packages_rebuild(long notify);
VEK_API _dictionary *packages_getpackageinfo_fromvekpack(const char *archive, char *top_folder, char *flat);
VEK_API _dictionary *packages_getpackageinfo_fromfolder(short folder, const char *name, short *source);
/* The pending-install step of package start-up: removals, then installs,
 * then the file and its folder are deleted. */
VEK_API void packages_process_pending(void);
/* The backup folder "Packages (removed)" beside the user's package folder. */
VEK_API short packages_backupfolder(void);
/* Waits for the backup threads started so far. */
VEK_API void packages_backup_join(void);
VEK_END_C

#ifdef __cplusplus
/* The folders named `name` of the search path (base > 0: first) or a given
 * folder (base < 0), then of every enabled package, each once; "." names
 * the package folders themselves. Each folder is recorded with its package. */
std::vector<short> packages_createsubpathlist(const char *name, short base);
/* While one lives, packages_createsubpathlist reads a package folder's
 * entries once, and a name absent there is not looked up: for a scan that
 * asks of every package for many names, most of them absent. */
class packages_listing_scope {
public:
    packages_listing_scope();
    ~packages_listing_scope();
    packages_listing_scope(const packages_listing_scope &) = delete;
    packages_listing_scope &operator=(const packages_listing_scope &) = delete;

private:
    bool outer_; /* the scope that made the listings; one within it shares them */
};
/* A long entry, def when missing; a dictionary entry, null when missing. */
t_atom_long packages_getlong(_dictionary *d, const char *key, t_atom_long def = 0);
_dictionary *packages_subdict(_dictionary *d, const char *key);
/* A text entry (a symbol or a string, as JSON gives it) as a symbol; -1
 * and null when the entry is missing or holds something else. */
t_vek_err packages_getsym(_dictionary *d, symbol *key, symbol **out);
/* False in safe mode and while package start-up is suspended. */
bool packages_active();
/* The state dictionary (loaded on first use) and its write. */
_dictionary *packages_statedict();
long packages_writestate();
/* The removed set of this run. */
void packages_markremoved(symbol *name, bool removed);
/* The file watchers of the roots, stopped around changes to package folders. */
void packages_watchers_stop();
void packages_watchers_start();
/* The native path of a folder id, "" when it has none. */
std::string packages_native(short path);
#endif
#endif
