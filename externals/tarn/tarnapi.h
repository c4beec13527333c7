/* The device helpers every tarn.* external that talks text with the host
 * carries: the host's text form (a double quote inside a quoted value is
 * "&quot;", commas and semicolons plain) to message text and back, quoting,
 * dictionaries from the host's quoted JSON, the first token of a reply, and
 * what a patcher says of its host. Text results are sysmem_newptr blocks
 * the caller frees with sysmem_freeptr. Each bundle exports these names;
 * it is linked to bind its own calls to its own copies. */
#ifndef VEK_EXTERNALS_TARN_TARNAPI_H
#define VEK_EXTERNALS_TARN_TARNAPI_H
#include "kernel/vek.h"

#include <cstddef>

VEK_BEGIN_C
VEK_API char *tarn_api_restring_fromtarn(const char *text);
/* Takes the block it is given (sysmem_newptr) and frees it. */
VEK_API char *tarn_api_restring_totarn(char *text);
VEK_API long tarn_api_enquote_string(const char *text, char **out);
VEK_API void tarn_api_enquote_atoms(long count, const atom *atoms, long *outcount, atom **outatoms);
VEK_API char *tarn_api_unquote(const char *text);
VEK_API long tarn_api_dictionary_fromstring(const char *text, _dictionary **dictionary, symbol **name);
/* The token is copied into out, which holds outsize bytes; a token that
 * does not fit answers null and leaves out untouched. */
VEK_API const char *tarn_api_firsttoken(const char *text, char *out, size_t outsize);
VEK_API long is_host_tarn(object *x);
VEK_API long is_host_vektilde(object *x);
VEK_API long set_persistent_mapping_availability(object *x, long *availability);
VEK_END_C
#endif
