/* The file database interface (see vekdb.h): fixed answers, the path-name
 * conversion, the quote escaping, the enumeration that lists nothing, and
 * the start-up steps that register the SQL engine and the vek object's
 * messages of the file database. Nothing here keeps state. */
#include "environment/db/vekdb.h"
#include "environment/db/db.h"
#include "kernel/files/path.h"

#include <cstring>

namespace {

// The receiver is not used: the database belongs to no object, so each handler forwards to the
// public function, and a message and a direct C call take the same way.
void m_reset(object *) { vekdb_reset(); }
void m_drop(object *) { vekdb_user_singleton_drop(); }
void m_purge(object *) { vekdb_user_singleton_purge(); }
void m_resetvalidated(object *) { userdb_reset_validatedexterns(); }

/* The path layer's names of the audio-plug-in folders. */
bool in_plugin_folder(const char *name)
{
    // A case-sensitive substring test anywhere in the name: "Q31_VST:/x.vst" and "/Library/VSTs/x"
    // both match. A match decides only that the plug-in form is tried first.
    for (const char *marker : {"Q31_AU:/", "Q31_VST:/", "Q31_VST3:/", "/AudioUnits", "/VSTs", "/VST3s"})
        if (std::strstr(name, marker))
            return true;
    return false;
}

// Tries one form and writes result only on success, so a caller can go through several types with
// the same buffer.
bool conform(const char *pathname, char *result, long type)
{
    char out[VEK_PATH_MAX];
    // An empty name counts as a failure even when the path layer reports success.
    if (path_nameconform(pathname, out, PATH_STYLE_VEK, type) != 0 || !out[0])
        return false;
    // strncpy leaves no terminator when the source fills the space, so the last byte is set by
    // hand; a longer name is cut to 2047 bytes.
    std::strncpy(result, out, VEKDB_PATHNAME_MAX - 1);
    result[VEKDB_PATHNAME_MAX - 1] = 0;
    return true;
}

} // namespace

VEK_BEGIN_C

void vekdb_listener_init(void)
{
    // When the class is not found nothing is added, and no later attempt is made from here.
    if (vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("vek")))
        vekobj_register_vekdb(c);
}

void vekdb_startup(void) {}
void vekdb_new(void) {}

void vekobj_register_vekdb(vekclass *c)
{
    if (!c)
        return;
    class_addmethod(c, (method)m_reset, "db.reset", 0);
    class_addmethod(c, (method)m_drop, "userdb.reset", 0);
    class_addmethod(c, (method)m_purge, "userdb.purge", 0);
    class_addmethod(c, (method)m_resetvalidated, "userdb.resetvalidated", 0);
}

void *vekdb_tags_new(void) { return nullptr; }
void *vekdb_getlistener(void) { return nullptr; }
symbol *vekdb_getpath(void) { return VEK_SYM(""); }
long vekdb_query_direct(const char *) { return -1; }
long vekdb_query(const char *, ...) { return -1; }
const char *vekdb_q31repos(void) { return nullptr; }
void vekdb_update_setready(long) {}
void vekdb_filter(void) {}
long vekdb_reset(void) { return 0; }
long vekdb_object_typed(object *, symbol *) { return 0; }
long vekdb_addfolder(short) { return 0; }
// The id is never written, so a caller must go by the -1 and not read it.
long vekdb_addfile(const char *, long *) { return -1; }
long vekdb_removefile(const char *) { return -1; }
void vekdb_removefolder(short) {}
void vekdb_tag(void *, const char *, object *) {}
long vekdb_search_or(const char *) { return -1; }
long vekdb_search(_dictionary *, _dictionary *) { return -1; }
long vekdb_search_sprintf(const char *, ...) { return -1; }
void vekdb_transaction_start(void) {}
void vekdb_transaction_end(void) {}
t_int32 vekdb_getstate(void) { return -1; }
void vekdb_enablenotifications(long) {}
double vekdb_getprogress(void) { return -1; }
void vekdb_tags_fromstring(void *, const char *) {}
void vekdb_user_singleton_drop(void) {}
void vekdb_user_singleton_purge(void) {}
void vekdb_user_singleton_import(_atomarray *) {}
void vekdb_user_singleton_add(const char *) {}
void vekdb_user_singleton_remove(const char *) {}
long vekdb_user_singleton_exists(const char *) { return 0; }
void *vekdb_user_singleton_getall(void) { return nullptr; }
void userdb_reset_validatedexterns(void) {}

// pathname must not point into result, whose first byte is cleared before the name is read.
char *vekdb_pathname_conform(const char *pathname, char *result)
{
    if (!result)
        return nullptr;
    result[0] = 0;
    if (!pathname)
        return result;
    // When the plug-in form fails, the name still goes through the general forms below.
    if (in_plugin_folder(pathname) && conform(pathname, result, PATH_TYPE_PLUGIN))
        return result;
    // The order is the preference: the absolute form comes last, so it is used only when none of
    // the shorter ones can be given.
    for (long type : {PATH_TYPE_C74, PATH_TYPE_TILDE, PATH_TYPE_RELATIVE, PATH_TYPE_BOOT, PATH_TYPE_ABSOLUTE})
        if (conform(pathname, result, type))
            return result;
    std::strncpy(result, pathname, VEKDB_PATHNAME_MAX - 1);
    result[VEKDB_PATHNAME_MAX - 1] = 0;
    return result;
}

long vekdb_escape_singlequotes(const char *text, char **result)
{
    if (!result)
        return 0;
    *result = (char *)text;
    // Without a quote nothing is allocated: *result is the caller's own text, which must not be
    // freed through it and lives only as long as text does.
    if (!text || !std::strchr(text, '\''))
        return 0;
    size_t n = std::strlen(text);
    // Room for the worst case, a text made of quotes only, plus the terminator. For "it's" that is
    // 4 * 2 + 1 = 9 bytes, of which "it''s" and its terminator use 6.
    char *out = (char *)sysmem_newptr((long)(n * 2 + 1));
    if (!out)
        return 0;
    char *w = out;
    for (const char *p = text; *p; p++) {
        *w++ = *p;
        if (*p == '\'')
            *w++ = '\'';
    }
    *w = 0;
    *result = out;
    return 1;
}

void vekdb_enumerate_path(void *, void *, short path, long, vekdb_enumfilter filter, long typeflags)
{
    char name[VEK_PATH_MAX];
    // The conversion serves only as a test that the folder has a name; the name itself is not
    // used.
    if (typeflags || !filter || path_topathname(path, "", name) != 0)
        return;
    if (object *s = filter(0, path))
        object_free(s);
}

VEK_END_C
