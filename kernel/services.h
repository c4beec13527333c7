/* Small services: semantic versions, device-document types, the host
 * program's version and the font substitution lists. */
#ifndef VEK_KERNEL_SERVICES_H
#define VEK_KERNEL_SERVICES_H
#include "kernel/types.h"

typedef struct _semver {
    t_int32 major, minor, patch;
    char *prerelease;   /* null when none */
    char *build;        /* null when none */
} _semver;

VEK_BEGIN_C
VEK_API long semver_parse(const char *text, _semver *out);
VEK_API void semver_free(_semver *v);
VEK_API long semver_compare(const _semver *a, const _semver *b);
VEK_API long versioncmp(const char *a, const char *b);
VEK_API long is_processing_tvkd_type(t_fourcc code);
VEK_API t_fourcc tvkdtype_to_fourcharcode(long type);
VEK_API long tarn_major_version(long *version);
VEK_API void fontmap_init(void);
VEK_API symbol *fontmap_substitute(symbol *family);   /* the family to use, or the same one */
/* The font maps the vek object fills: names of documents' fonts to the
 * fonts shown (a family or a generic name), and fonts shown to the names
 * saved. A mapping to the empty symbol removes one; fontmap_substitute
 * takes the font map and then the generic map before its own list. */
enum { FONTMAP_LOAD = 0, FONTMAP_GENERIC = 1, FONTMAP_SAVE = 2, FONTMAP_GENERICSAVE = 3 };
VEK_API void fontmap_set(long map, symbol *from, symbol *to);
VEK_API symbol *fontmap_getmapping(long map, symbol *from);   /* null when unmapped */
VEK_END_C
#endif
