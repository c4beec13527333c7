/* Reference names, class information (none) and the openers of help,
 * reference pages and documentation queries. */
#include "browser/refpage/refpage.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* The class-information cache: the class table, the attached object and
 * ten slots for cached objects and lists, all empty on this system. */
struct classinfo_provider {
    object ob;
    // Owned: made by object_refpage_init, emptied on invalidation and freed only with the
    // provider.
    _hashtab *classes;
    // Observed, not owned: it is detached from, never freed here, and set to null once it
    // announces that it is being freed.
    object *attached;
    // These slots, the lists and "more" are owned; provider_invalidate frees what they hold.
    object *cached[5];
    _linklist *lists[4];
    object *more;
};

vekclass *s_provider_class = nullptr;
classinfo_provider *s_provider = nullptr;

// Empties the cache but keeps the provider usable: the table is cleared, not freed, and each slot
// is set to null after its object is freed, so running it twice frees nothing twice.
void provider_invalidate(classinfo_provider *x)
{
    if (x->classes)
        hashtab_clear(x->classes);
    // Taken by reference, so the null is written into the array and not into a copy.
    for (object *&o : x->cached)
        if (o) {
            object_free(o);
            o = nullptr;
        }
    for (_linklist *&l : x->lists)
        if (l) {
            object_free(l);
            l = nullptr;
        }
    if (x->more) {
        object_free(x->more);
        x->more = nullptr;
    }
}

// Only adapts provider_invalidate to the argument list with which defer_low calls a method.
void provider_deferred_invalidate(classinfo_provider *x, symbol *, long, atom *) { provider_invalidate(x); }

// "free" counts only when it comes from the attached object. An "update" without data empties the
// cache, but deferred, so no cached object is freed while the notification is still being
// delivered; one with data is ignored.
void provider_notify(classinfo_provider *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        if (sender && sender == x->attached) {
            object_detach_byptr(x, sender);
            x->attached = nullptr;
        }
    } else if (msg == VEK_SYM("update") && !data) {
        defer_low(x, (method)provider_deferred_invalidate, nullptr, 0, nullptr);
    }
}

void provider_free(classinfo_provider *x)
{
    // Comes before the table is freed, because invalidating still clears that table.
    provider_invalidate(x);
    if (x->classes)
        object_free(x->classes);
    if (x->attached)
        object_detach_byptr(x, x->attached);
}

/* The road of the layers below: box help, pcontrol and the completion
 * popup's links. */
class road : public interface_refpage {
public:
    // The leading :: is needed: without it the name would find this member again and the call
    // would never end. The same holds for the two methods below.
    void object_openhelp(object *o) override { ::object_openhelp(o); }
    long classname_openhelp_ex(symbol *name_space, const char *classname) override
    {
        return ::classname_openhelp_ex(name_space, classname);
    }
    long openrefpage(const char *classname) override { return ::openrefpage(classname); }
};

// Case-sensitive; a text shorter than the prefix fails at its terminating zero.
bool begins(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

/* The name table's help name of a name, or empty. */
std::string helpname_of(symbol *name)
{
    char help[1024] = "";
    if (!nametab_helpname(help, name))
        return {};
    help[sizeof help - 1] = 0;
    return help;
}

// Tells whether "mc.wrapper~" is among the file names sharing this help name. The array belongs to
// the caller and is freed here; the count starts at 0, so no names means no match.
bool family_has_wrapper(symbol *help)
{
    long count = 0;
    symbol **names = nametab_filenames_for_helpname(help, &count);
    bool found = false;
    for (long i = 0; i < count && !found; i++)
        found = names[i] == VEK_SYM("mc.wrapper~");
    if (names)
        sysmem_freeptr(names);
    return found;
}

} // namespace

VEK_BEGIN_C

void object_refpage_init(void)
{
    // Static because its address is handed out below and has to stay valid after this function
    // returns.
    static road r;
    // The class outlives object_refpage_free, which only drops the provider; a later init
    // therefore reuses the class and makes a new provider.
    if (!s_provider_class) {
        vekclass *c = class_new("classinfo_provider", nullptr, (method)provider_free, sizeof(classinfo_provider),
                                nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)provider_notify, "notify", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
        s_provider_class = c;
    }
    if (!s_provider) {
        s_provider = (classinfo_provider *)object_alloc(s_provider_class);
        if (s_provider)
            s_provider->classes = hashtab_new(0);
    }
    set_refpage_interface(&r);
}

void object_refpage_free(void)
{
    if (s_provider) {
        object_free(s_provider);
        s_provider = nullptr;
    }
    if (object *vek = (object *)VEK_SYM("vek")->thing; vek && object_valid(vek))
        typedmess(vek, VEK_SYM("killjargon"), 0, nullptr);
}

// Null before object_refpage_init and again after object_refpage_free.
object *object_refpage_provider(void) { return (object *)s_provider; }

// Tried in order: null gives the empty symbol, three names stand for themselves, a name without a
// help name stays as it is except that "jpatcher" becomes "patcher", and otherwise the help name
// is the answer, with its own rule for "mc." names.
symbol *object_refpage_objname2objname(symbol *name)
{
    if (!name)
        return VEK_SYM("");
    for (const char *own : {"zvl.qt.movie", "zvl.qt.grab", "zvl.qt.record"})
        if (!std::strcmp(name->name, own))
            return name;
    const std::string help = helpname_of(name);
    if (help.empty())
        return name == VEK_SYM("jpatcher") ? VEK_SYM("patcher") : name;
    symbol *h = gensym(help.c_str());
    if (begins(name->name, "mc.")) {
        // If "mc.a~" has the help name "b~" and that family includes the wrapper, the answer is
        // "mc.b~". Without the wrapper, or when the help name itself begins with "mc.", the name
        // is returned unchanged.
        if (!begins(h->name, "mc.") && family_has_wrapper(h)) {
            char out[512];
            std::snprintf(out, sizeof out, "mc.%s", h->name);
            return gensym(out);
        }
        return name;
    }
    return h;
}

// A null name space is accepted like "zepo"; another one answers false. For "zepo_add" *rest
// becomes "add", five being the length of the prefix; on false *rest is left untouched.
bool object_classname_iszepo(symbol *name_space, const char *classname, symbol **rest)
{
    if (!classname || (name_space && name_space != VEK_SYM("zepo")) || !begins(classname, "zepo_"))
        return false;
    if (rest)
        *rest = gensym(classname + 5);
    return true;
}

// These lookups answer null for every class, so callers must cope with having no information.
_dictionary *object_refpage_get_class_info_fromclassname(symbol *) { return nullptr; }
_dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *, symbol *) { return nullptr; }
_dictionary *object_refpage_get_class_info(object *, symbol *, symbol *) { return nullptr; }

_dictionary *object_refpage_get_fallback_dictionary_item(object *o, symbol *)
{
    if (o)
        obex_zvl_init();
    return nullptr;
}

long openrefpage(const char *) { return -1; }

void openrefbar(object *) {}

void classname_openquery(const char *text)
{
    const char *t = text ? text : "";
    // Three bytes for each input byte, as an encoded byte takes the form %XX, plus the final zero:
    // a text of 3 bytes gets 10.
    std::vector<char> encoded(std::strlen(t) * 3 + 1, 0);
    charset_urlencode(t, encoded.data());
    char query[1024];
    std::snprintf(query, sizeof query, "#search/%s", encoded.data());
    atom a;
    atom_setsym(&a, gensym(query));
    object_new_typed(VEK_SYM("nobox"), VEK_SYM("unibrowser"), 1, &a);
}

void object_openhelp(object *o)
{
    // Opened and closed around both outcomes; a return added in between would leave the context
    // open.
    eventcontext *ec = eventcontext_begin(12, 0, 0, o);
    symbol *cls = o ? object_classname(o) : nullptr;
    if (!cls || cls == VEK_SYM("") || cls == VEK_SYM("jbogus"))
        object_error(o, "no help file for %s", ""); /* the object names no help file */
    else
        classname_openhelp_ex(nullptr, cls->name);
    eventcontext_end(ec);
}

long classname_openhelp(const char *classname) { return classname_openhelp_ex(nullptr, classname); }

// Looks for a help name in the name table, then takes the name of the box class, then the text as
// given. Answers 0 once a help file is open, else -1; a null name or the "zepo" name space gives
// -1 without posting a message.
long classname_openhelp_ex(symbol *name_space, const char *classname)
{
    if (name_space == VEK_SYM("zepo") || !classname)
        return -1;
    symbol *cls = gensym(classname);
    std::string help = helpname_of(cls);
    if (help.empty()) {
        vekclass *c = class_findbyname(VEK_SYM("box"), cls);
        help = c ? class_nameget(c)->name : classname;
    }
    if (help.size() > 1023)
        help.resize(1023);
    if (refpage_openhelpfile(help.c_str()) == 0)
        return 0;
    error("no help file found for %s", help.c_str());
    return -1;
}

long classname_openrefpage(const char *classname) { return classname_openrefpage_ex(VEK_SYM("box"), classname); }

long classname_openrefpage_ex(symbol *name_space, const char *classname)
{
    // The name space has been checked here already, so null is passed on and only the "zepo_"
    // prefix is left to decide.
    if ((!name_space || name_space == VEK_SYM("zepo")) && object_classname_iszepo(nullptr, classname, nullptr))
        return 0;
    return -1;
}

// Tries ".vekhelp" first and ".help" only when that file is not found. A file that is found but
// does not load ends the search with -1, without trying the other suffix.
long refpage_openhelpfile(const char *helpname)
{
    if (!helpname || !*helpname)
        return -1;
    for (const char *suffix : {".vekhelp", ".help"}) {
        char file[VEK_PATH_MAX];
        std::snprintf(file, sizeof file, "%s%s", helpname, suffix);
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(file, &path, &type, nullptr, 0) == 0) {
            void *help = fileload(file, path);
            if (!help)
                return -1;
            // Sent only after a successful load, to bring the help patcher into view.
            object_method(help, VEK_SYM("vis"));
            return 0;
        }
    }
    return -1;
}

VEK_END_C
