/* Settings files of the environment (preferences, simple preferences, the
 * history, the language choice, object-default settings): dictionaries in
 * JSON in a folder named by path id.
 *
 * A file is replaced whole (temporary beside it, renamed over it), so a
 * crash leaves either the old or the new content. A file that is there but
 * does not read as a dictionary is never silently dropped: it is reported
 * with its name and renamed aside before its reader falls back. */
#ifndef VEK_ENVIRONMENT_SETTINGSFILE_H
#define VEK_ENVIRONMENT_SETTINGSFILE_H
#include "kernel/vek.h"
#include "kernel/data/dicttext.h"

#include <stddef.h>

/* The suffix a damaged file is renamed with ("NAME.damaged", then
 * "NAME.damaged-2", "-3", ... when that name is taken). */
#define SETTINGSFILE_DAMAGED_SUFFIX ".damaged"

VEK_BEGIN_C
/* Reads name in folder path into a new dictionary (*d, caller frees): 0;
 * -1 when the file is missing, or is there but can't be read (reported by
 * name; the file is then never written over by this process); -2 when it
 * was damaged (reported and kept aside). *d is null unless 0 is answered. */
VEK_API t_vek_err settingsfile_read(const char *name, short path, _dictionary **d);
/* Replaces name in folder path with size bytes of text (a dictionary in
 * JSON); owneronly makes the file readable and writable by its owner alone.
 * When another program changed the file since this process last read or
 * wrote it, the other program's changes are merged into the text first.
 * 0, or the errno of the failed step, after posting "error %d writing %s";
 * EPERM for a file that was there but could not be read. */
VEK_API int settingsfile_write(const char *name, short path, const char *text, size_t size, long owneronly);
/* The dictionary as JSON text (as dictionary_write writes it), written
 * with settingsfile_write. */
VEK_API int settingsfile_writedictionary(_dictionary *d, const char *name, short path, long owneronly);
VEK_END_C

#ifdef __cplusplus
#include <string>
/* The first free name of the series FILE.damaged, FILE.damaged-2, ...
 * (native paths), where a damaged file is kept aside. */
VEK_API std::string settingsfile_asidename(const std::string &file);
#endif
#endif
