/* Console rows and the referent set.
 *
 * The set is written on posting threads (an object's first row) and on the
 * main thread (an object's "free"); one mutex guards every access, so a row
 * whose object was freed after posting can never hand out a dangling
 * referent. */
#include "ui/console/postrow.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

std::mutex s_referent_mutex;
std::unordered_set<object *> *s_vekwindow_referents;

/* Adds obj to the set, attaching attach to it first; false when it cannot be attached. */
bool referent_enter(object *attach, object *obj)
{
    std::lock_guard<std::mutex> lock(s_referent_mutex);
    if (!s_vekwindow_referents)
        s_vekwindow_referents = new std::unordered_set<object *>();
    // An object already in the set is attached, so later rows about it skip the attachment and
    // succeed even with a null attach.
    if (s_vekwindow_referents->count(obj))
        return true;
    if (!attach || object_attach_byptr_register(attach, obj, VEK_SYM("nobox")) != VEK_ERR_NONE)
        return false;
    s_vekwindow_referents->insert(obj);
    return true;
}

symbol *row_classname(object *obj)
{
    symbol *name = object_postname(obj);
    // Patchers are shown under the name "patcher", not under the "jpatcher" they answer.
    return name == VEK_SYM("jpatcher") ? VEK_SYM("patcher") : name;
}

void row_device(Postrow *row, object *obj)
{
    if (!obj || !object_valid(obj))
        return;
    void *patcher = object_patcher(obj);
    void *device = nullptr;
    if (patcher && object_obex_lookup(patcher, VEK_SYM("##plugdevice##"), &device) == VEK_ERR_NONE && device) {
        row->device = (object *)device;
        row->devicename = object_attr_getsym(device, VEK_SYM("name"));
    }
}

char *copy_text(const char *text)
{
    size_t n = std::strlen(text);
    char *copy = (char *)sysmem_newptr((long)n + 1);
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

} // namespace

void postrow_trim(char *text)
{
    if (!text)
        return;
    // Works backwards from the end and stops at the first other character: "a\n\r\n" becomes "a",
    // while line ends inside the text stay.
    for (size_t n = std::strlen(text); n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'); n--)
        text[n - 1] = 0;
}

Postrow *postrow_new(object *attach, object *obj, long type, long flags, char *text, long badge, object *loop)
{
    Postrow *row = (Postrow *)sysmem_newptrclear(sizeof(Postrow));
    if (!row)
        return nullptr;
    // A null or no longer valid object gives an empty name and, below, no referent and no device;
    // the text is still posted.
    row->classname = obj && object_valid(obj) ? row_classname(obj) : VEK_SYM("");
    postrow_trim(text);
    // The field is set only when the object is in the set; otherwise its freeing would go unheard
    // and the row counts as having no referent.
    if (obj && object_valid(obj) && referent_enter(attach, obj))
        row->referent = obj;
    row->text = copy_text(text ? text : "");
    if (!row->text) {
        sysmem_freeptr(row);
        return nullptr;
    }
    row->type = (unsigned char)type;
    row->flags = (unsigned char)flags;
    row->loop = loop;
    row->badge = badge;
    row_device(row, obj);
    clock_getftime(&row->time);
    // The class is taken now, while the object is known, so that it can still be read from the row
    // after the object is gone.
    if (row->referent)
        row->referentclass = object_classname(vekwindow_getpostreference(row->referent));
    return row;
}

void postrow_free(Postrow *row)
{
    if (!row)
        return;
    sysmem_freeptr(row->text);
    sysmem_freeptr(row);
}

void postrow_appendtext(Postrow *into, const Postrow *from)
{
    size_t a = std::strlen(into->text), b = std::strlen(from->text);
    if (!a) {
        // The copy is made before the old text is freed, so a failed allocation leaves the row
        // with a valid, empty text.
        if (char *copy = copy_text(from->text)) {
            sysmem_freeptr(into->text);
            into->text = copy;
        }
        return;
    }
    // Two extra bytes hold the space and the closing zero: "foo" and "bar" need 3 + 3 + 2 = 8.
    // Without memory the row keeps its old text; from is not changed or freed in any case.
    char *joined = (char *)sysmem_newptr((long)(a + b + 2));
    if (!joined)
        return;
    std::memcpy(joined, into->text, a);
    joined[a] = ' ';
    std::memcpy(joined + a + 1, from->text, b + 1);
    sysmem_freeptr(into->text);
    into->text = joined;
}

bool vekwindow_referent_present(object *o)
{
    if (!o)
        return false;
    std::lock_guard<std::mutex> lock(s_referent_mutex);
    return s_vekwindow_referents && s_vekwindow_referents->count(o);
}

object *postrow_referent(const Postrow *row)
{
    return row && vekwindow_referent_present(row->referent) ? row->referent : nullptr;
}

void vekwindow_referent_remove(object *o)
{
    std::lock_guard<std::mutex> lock(s_referent_mutex);
    if (s_vekwindow_referents)
        s_vekwindow_referents->erase(o);
}

void vekwindow_referent_detachall(object *client)
{
    std::lock_guard<std::mutex> lock(s_referent_mutex);
    if (!s_vekwindow_referents)
        return;
    for (object *o : *s_vekwindow_referents)
        object_detach_byptr(client, o);
    // Emptied only after the loop, since erasing entries during it would upset the iteration. The
    // set itself stays allocated for later rows.
    s_vekwindow_referents->clear();
}

VEK_BEGIN_C

void *object_patcher(void *obj)
{
    if (!obj || !object_valid(obj))
        return nullptr;
    void *patcher = nullptr;
    if (object_obex_lookup(obj, VEK_SYM("#P"), &patcher) == VEK_ERR_NONE && patcher)
        return patcher;
    // An object without a patcher of its own may sit in a box, so the lookup is repeated on what
    // the box holds. The test against obj avoids asking the same object twice.
    if (object_classname(obj) == VEK_SYM("newobj") || class_is_ui(object_class(obj))) {
        void *inner = vekcore_jbox_get_object((object *)obj);
        if (inner && inner != obj && object_obex_lookup(inner, VEK_SYM("#P"), &patcher) == VEK_ERR_NONE)
            return patcher;
    }
    return nullptr;
}

void *vekwindow_getpostreference(void *obj)
{
    // The method is looked up before it is called; an object without it, or one that answers null,
    // stands for itself.
    if (obj && object_valid(obj))
        if (zgetfn(obj, VEK_SYM("postreference")))
            if (void *ref = object_method(obj, VEK_SYM("postreference")))
                return ref;
    return obj;
}

VEK_END_C
