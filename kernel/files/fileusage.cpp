/* File-usage lists, load-context tests and user gestures.
 *
 * A usage list only ever grows: each call appends one "#CX" message that
 * the collector evaluates later. The load tests read the calling thread's
 * event contexts only, and a user gesture is one record per thread, so
 * none of this needs a lock. */
#include "kernel/files/fileusage.h"
#include "kernel/files/files_internal.h"
#include "kernel/files/locatefile.h"

#include <vector>

// Lives on the heap from usergesture_begin until free_gesture, which deletes the vector along with
// the record. The data pointers in it are only passed back to their callbacks, not freed here.
struct _usergesture {
    t_ptr_int id;
    std::vector<std::pair<usergesture_fn, void *>> *subscribers;   /* null until the first */
};

namespace {

// Null while this thread has no gesture open.
thread_local t_usergesture *t_gesture;


void free_gesture(t_usergesture *g)
{
    if (!g)
        return;
    delete g->subscribers;
    delete g;
}

/* The innermost loading context of a variant (0: either of the two) with a dictionary. */
eventcontext *load_context(long variant)
{
    // Walks outward from the newest context, so a nested load hides the one around it. A loading
    // context without an object is passed over and the search goes on.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == EVENTCONTEXT_LOADING && ec->obj &&
            (variant ? ec->variant == variant
                     : ec->variant == FILEUSAGE_LOAD_VEKTILDE || ec->variant == FILEUSAGE_LOAD_TVKD))
            return ec;
    return nullptr;
}

// Leaves *reported alone when the object has no such method, so the caller must clear it first.
void ask_fileusage(object *o, binbuf *list, long *reported)
{
    if (method m = getfn_shared(o, VEK_SYM("fileusage"))) {
        ((void (*)(object *, binbuf *))m)(o, list);
        *reported = 1;
    }
}

} // namespace

VEK_BEGIN_C

void fileusage_addfile(binbuf *list, long flags, symbol *name, short path)
{
    if (!list || !name)
        return;
    char out[VEK_PATH_MAX];
    // With a path id the name is cut to its last part and the id kept. With 0 the name is searched
    // for, and the search may fill in both out and path.
    if (path) {
        path_lastname(name->name, out);
    } else {
        posix_copy(out, VEK_FILENAME_MAX, name->name);
        locatefile_extended(out, &path, nullptr, nullptr, 0);
    }
    // The casts to int match what the "l" letters are given throughout these functions. For
    // example, name "a/b.txt", flags 1 and path 5 append "#CX addfile 1 b.txt 5".
    binbuf_vinsert(list, "sslsl", VEK_SYM("#CX"), VEK_SYM("addfile"), (int)flags, gensym(out), (int)path);
}

void fileusage_addfilename(binbuf *list, long flags, symbol *name)
{
    if (list && name)
        binbuf_vinsert(list, "ssls", VEK_SYM("#CX"), VEK_SYM("addfilename"), (int)flags, name);
}

void fileusage_addpathname(binbuf *list, long flags, symbol *pathname)
{
    if (list && pathname)
        binbuf_vinsert(list, "ssls", VEK_SYM("#CX"), VEK_SYM("addpathname"), (int)flags, pathname);
}

void fileusage_copyfolder(binbuf *list, symbol *name, long flags)
{
    // Here the flags follow the name, the reverse of addfile.
    if (list && name)
        binbuf_vinsert(list, "sssl", VEK_SYM("#CX"), VEK_SYM("copyfolder"), name, (int)flags);
}

void fileusage_makefolder(binbuf *list, symbol *name)
{
    if (list && name)
        binbuf_vinsert(list, "sss", VEK_SYM("#CX"), VEK_SYM("makefolder"), name);
}

void fileusage_addfolder(binbuf *list, short path, long flags)
{
    if (list)
        binbuf_vinsert(list, "ssll", VEK_SYM("#CX"), VEK_SYM("addfolder"), (int)path, (int)flags);
}

void fileutils_fileusage(binbuf *list, object *o, object *box, long *reported)
{
    long dummy = 0;
    long *done = reported ? reported : &dummy;
    *done = 0;
    // A corrupt object counts as reported, though nothing was added to the list.
    if (!o || !object_valid(o)) {
        error("zgetfn (%s): corrupt object", "fileusage");
        *done = 1;
        return;
    }
    ask_fileusage(o, list, done);
    if (!class_is_ui(object_class(o)))
        return;
    // Without a box from the caller, the one the object keeps under "#B" is used.
    void *b = box;
    if (!b && object_obex_lookup(o, VEK_SYM("#B"), &b) != 0)
        b = nullptr;
    void *painter = nullptr;
    if (b && object_valid((object *)b) && object_obex_lookup(b, VEK_SYM("jspainter"), &painter) == 0 && painter &&
        object_valid((object *)painter)) {
        // A valid painter sets the result to 1 even if it has no "fileusage" method.
        if (method m = getfn_shared(painter, VEK_SYM("fileusage")))
            ((void (*)(object *, binbuf *))m)((object *)painter, list);
        *done = 1;
    }
}

// The claim is kept in the load's own dictionary, under "patcher". If A asks first it gets 1, and
// 1 again later, while B gets 0; after a null call B can claim. Without a matching load the answer
// is 0.
long fileutils_is_lowload_tvkdpatcher(object *patcher, long variant)
{
    eventcontext *ec = load_context(variant);
    if (!ec)
        return 0;
    _dictionary *d = (_dictionary *)ec->obj;
    if (!patcher) {
        dictionary_chuckentry(d, VEK_SYM("patcher"));
        return 1;
    }
    object *claimed = nullptr;
    if (dictionary_getobject(d, VEK_SYM("patcher"), &claimed) == 0 && claimed)
        return claimed == patcher ? 1 : 0;
    dictionary_chuckentry(d, VEK_SYM("patcher"));
    // The flag marks the patcher as not the dictionary's to free: the entry only refers to it.
    dictionary_appendobject_flags(d, VEK_SYM("patcher"), patcher, DICTIONARY_FLAG_NOFREE);
    return 1;
}

long fileutils_is_lowload_vektilde(object *patcher)
{
    return fileutils_is_lowload_tvkdpatcher(patcher, FILEUSAGE_LOAD_VEKTILDE);
}

long fileutils_is_lowload_tvkd(object *patcher) { return fileutils_is_lowload_tvkdpatcher(patcher, FILEUSAGE_LOAD_TVKD); }

object *fileutils_get_tvkd_info(void)
{
    eventcontext *ec = load_context(0);
    return ec ? ec->obj : nullptr;
}

t_usergesture *usergesture_begin(t_ptr_int id)
{
    // A gesture still open is dropped without calling its subscribers, and the pointer returned
    // for it goes stale.
    free_gesture(t_gesture);
    t_gesture = new t_usergesture{id, nullptr};
    return t_gesture;
}

void usergesture_end(void)
{
    t_usergesture *g = t_gesture;
    if (!g)
        return;
    // Subscribers run in the order they were added, while usergesture_isopen still answers 1 for
    // this id.
    if (g->subscribers)
        for (const auto &s : *g->subscribers)
            s.first(s.second);
    t_gesture = nullptr;
    free_gesture(g);
}

long usergesture_isopen(t_ptr_int id) { return t_gesture && t_gesture->id == id ? 1 : 0; }

long usergesture_add_tarn_undo_subscriber(usergesture_fn callback, void *data)
{
    t_usergesture *g = t_gesture;
    if (!g || !callback)
        return 0;
    if (!g->subscribers)
        g->subscribers = new std::vector<std::pair<usergesture_fn, void *>>();
    // Only the same callback with the same data is a duplicate; one callback may subscribe once
    // for each data pointer.
    for (const auto &s : *g->subscribers)
        if (s.first == callback && s.second == data)
            return 0;
    g->subscribers->emplace_back(callback, data);
    return 1;
}

VEK_END_C
