/* Dictionaries as text and files: JSON blobs in memory, dictionaries from
 * attribute-style message text, the key-and-value console form and dump,
 * JSON and YAML files. YAML goes through the nobox class "yaml" and its
 * functions "dictionary_yamlread" and "dictionary_yamlwrite". */
#ifndef VEK_KERNEL_DATA_DICTTEXT_H
#define VEK_KERNEL_DATA_DICTTEXT_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Adds "serializeblob", "deserializeblob" and "copytoclipboard" to the
 * dictionary class and registers "yaml"; idempotent. */
VEK_API void dictionary_textforms_init(void);

VEK_API t_vek_err dictionary_serializeblob(_dictionary *d, t_handle *out); /* the caller frees the handle */
VEK_API t_vek_err dictionary_deserializeblob(_dictionary *d, long length, const char *text);
VEK_API _dictionary *dictionary_fromjson(const char *text);
VEK_API _dictionary *dictionary_fromtext(const char *text);
VEK_API _dictionary *dictionary_sprintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
VEK_API _dictionary *dictionary_vsprintf(const char *fmt, va_list args);
VEK_API t_vek_err dictionary_stringify(_dictionary *d, char **text);      /* sysmem_freeptr */
VEK_API t_vek_err dictionary_dump(_dictionary *d, long recurse, long console);
VEK_API void dictionary_copytoclipboard(_dictionary *d);
VEK_API t_vek_err dictionary_read(const char *name, short path, _dictionary **d);
VEK_API t_vek_err dictionary_write(_dictionary *d, const char *name, short path);
VEK_API t_vek_err dictionary_read_yaml(const char *name, short path, _dictionary **d);
VEK_API t_vek_err dictionary_write_yaml(_dictionary *d, const char *name, short path);
VEK_API const char *json_skipobject(const char *text);

/* The "yaml" class (registered by dictionary_textforms_init). */
VEK_API void yaml_initclass(void);
VEK_END_C
#endif
