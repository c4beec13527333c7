/* Reference pages, help and class information: the reference name of an
 * object name, the Zepo class names, the class-information lookups and the
 * openers of help files, reference pages and documentation queries.
 *
 * No class information is held: every lookup answers null, and callers take
 * their path for a class without information. Reference pages and the
 * documentation browser open nothing; help opens a class's help patcher
 * ("<help name>.vekhelp", else ".help") when the search path has one, and
 * otherwise says there is none on the console. Callers form reference-page
 * file names as the reference name followed by ".vekref.xml". Main thread
 * only.
 *
 * object_refpage_init (an early start-up step) makes the one
 * "classinfo_provider" and installs the road the lower layers take here
 * (interface_refpage, kernel/appinterfaces.h); object_refpage_free (a
 * shutdown step) frees the provider and sends "killjargon" to "vek". */
#ifndef VEK_BROWSER_REFPAGE_REFPAGE_H
#define VEK_BROWSER_REFPAGE_REFPAGE_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void object_refpage_init(void);
VEK_API void object_refpage_free(void);
/* The one provider while the service is up, else null. */
VEK_API object *object_refpage_provider(void);

/* The reference name of an object name: the help name of its family (the
 * name table's), "patcher" for "jpatcher", else the name itself; a
 * multichannel wrapper name gets "mc." before the family's help name. */
VEK_API symbol *object_refpage_objname2objname(symbol *name);
/* True for a class name "zepo_REST" in no name space or in "zepo"; rest
 * (when given) then receives REST. */
VEK_API bool object_classname_iszepo(symbol *name_space, const char *classname, symbol **rest);

/* Class information: null, whatever is asked. */
VEK_API _dictionary *object_refpage_get_class_info_fromclassname(symbol *classname);
VEK_API _dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *name_space, symbol *classname);
VEK_API _dictionary *object_refpage_get_class_info(object *o, symbol *name_space, symbol *classname);
/* Null; for an object, first binds the matrix library (obex_zvl_init). */
VEK_API _dictionary *object_refpage_get_fallback_dictionary_item(object *o, symbol *name);

/* Openers. None opens a reference page or a browser window. */
VEK_API long openrefpage(const char *classname);  /* -1 */
VEK_API void openrefbar(object *o);               /* nothing */
/* Asks the documentation browser for "#search/TEXT" (URL-encoded, at most
 * 1023 characters): a "unibrowser" that makes nothing. */
VEK_API void classname_openquery(const char *text);
/* The help of an object's class; "no help file for %s" when it has no
 * usable class name. Runs in an event context of kind 12 on the object. */
VEK_API void object_openhelp(object *o);
/* The help of a class (name space "zepo": -1 and nothing said): its help
 * name (the name table's, else the loaded box class's name, else the class
 * name) opened as a help patcher (0), else "no help file found for %s"
 * with that name and -1. */
VEK_API long classname_openhelp(const char *classname);
VEK_API long classname_openhelp_ex(symbol *name_space, const char *classname);
/* 0 for a Zepo class name in no name space or "zepo", else -1. */
VEK_API long classname_openrefpage(const char *classname); /* in "box" */
VEK_API long classname_openrefpage_ex(symbol *name_space, const char *classname);
/* The help patcher of a help name from the search path, shown: 0, or -1
 * when there is none; says nothing. */
VEK_API long refpage_openhelpfile(const char *helpname);
VEK_END_C
#endif
