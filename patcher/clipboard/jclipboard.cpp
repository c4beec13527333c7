/* The class "clipboard": patcher content on the system clipboard. It tells
 * what kind of data the clipboard holds, reads the clipboard text as old
 * patcher text (into a message buffer) or as JSON (plain or compressed, into
 * a dictionary), writes either back, counts the objects on it and opens a
 * new window from it.
 *
 * Every read goes through systemclip.h. The type mask and the object count
 * are asked for often (menu states), so each is cached with the change
 * count at which it was computed; the clipboard text is fetched and scanned
 * again only once the count moves. */
#include "patcher/clipboard/jclipboard.h"
#include "kernel/extensions.h"
#include "patcher/patcher_registrations.h"
#include "patcher/clipboard/systemclip.h"
#include "kernel/appinterfaces.h"
#include "kernel/binbuf.h"
#include "kernel/charset.h"
#include "kernel/compression.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/external.h"
#include "kernel/files/loader.h"
#include "patcher/jpatcher.h"
#include "patcher/controller/jpatchercontroller.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Set once by jclipboard_initclass. Non-null doubles as the mark that the class is registered, and
// jclipboard_new allocates from it.
vekclass *s_class;

/* A value remembered with the change count it belongs to. */
struct cached {
    long value = 0;
    // Starting at -1 makes the first fresh() fail, so value is never served before something has
    // computed it.
    long changes = -1;
    bool fresh(long now) const { return changes == now; }
};
// File-wide, so all clipboard objects share them. Two separate entries, because asking for the
// mask must not make an old object count look fresh.
cached s_types, s_count;
// Fallback number for next_untitled, used only when vekpatcher_jwind_nextuntitled gives no title.
long s_untitled;

/* The clipboard text, or false when it holds none. */
bool clip_text(std::string &out)
{
    long n = 0;
    systemclip_gettext(&n, nullptr);
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return false;
    bool ok = systemclip_gettext(&n, h) == 0;
    // Copied by length rather than as a C string, so a zero byte inside the text does not cut it
    // short. On failure out keeps what it held.
    if (ok)
        out.assign(*h, (size_t)n);
    sysmem_freehandle(h);
    return ok;
}

/* The first non-blank character; null when a byte of 128 or more (or the
 * end) comes first. */
const char *first_nonblank(const std::string &s)
{
    // Iterates by reference because the address of c is returned: the result points into s and is
    // good only while s lives unchanged.
    for (const char &c : s) {
        // The cast matters where char is signed: byte 0xC3 would read as -61 and never reach 128.
        // Text that opens with a UTF-8 byte order mark therefore gives null and counts as neither
        // old text nor a JSON object.
        if ((unsigned char)c >= 128)
            return nullptr;
        if (!charset_isspace((unsigned char)c))
            return &c;
    }
    return nullptr;
}

// A null s, as first_nonblank may return, is simply no match. strncmp stops at the terminating
// zero, so text shorter than word fails to match as well.
bool begins(const char *s, const char *word) { return s && !std::strncmp(s, word, std::strlen(word)); }

bool is_oldtext(const std::string &s)
{
    const char *p = first_nonblank(s);
    return begins(p, "vek v2;") || begins(p, "#P") || begins(p, "#N");
}

bool is_compressed(const std::string &s) { return compression_istextcompressedjson(s.data(), (long)s.size()) != 0; }

// The order of the tests decides. Old text wins outright, then patcher JSON, then attribute JSON:
// an object holding both "boxes" and "attributes" is CLIPBOARD_JSON, and only one without "boxes"
// can be CLIPBOARD_ATTRJSON. A compressed block needs no leading brace. CLIPBOARD_TEXT is set in
// every result.
long text_types(const std::string &s)
{
    if (is_oldtext(s))
        return CLIPBOARD_TEXT | CLIPBOARD_OLDTEXT;
    const char *p = first_nonblank(s);
    bool object = p && *p == '{';
    bool boxes = s.find("\"boxes\"") != std::string::npos;
    if ((object && boxes) || is_compressed(s))
        return CLIPBOARD_TEXT | CLIPBOARD_JSON;
    if (object && s.find("\"attributes\"") != std::string::npos)
        return CLIPBOARD_TEXT | CLIPBOARD_ATTRJSON;
    return CLIPBOARD_TEXT;
}

long compute_types()
{
    std::string s;
    // Called with a null target just to learn from the result whether there is an image. Image and
    // text bits can both end up in the mask.
    long mask = systemclip_getimage(nullptr) == 0 ? CLIPBOARD_IMAGE : 0;
    return clip_text(s) ? mask | text_types(s) : mask;
}

/* Objects in plain patcher JSON: 0, 1, or 2 for two or more. */
long json_objects(const std::string &s)
{
    static const char kBox[] = "\"box\" :";
    size_t at = s.find(kBox);
    if (at == std::string::npos)
        return 0;
    // sizeof counts the terminator, so minus 1 gives the 7 characters of the key, and the search
    // for the brace starts right after its colon.
    size_t brace = s.find('{', at + sizeof kBox - 1);
    if (brace == std::string::npos)
        return 1;
    // Skipping the whole first box keeps boxes nested inside it out of the count: one box that
    // contains a patcher with five boxes is still 1. A further key after its end means a second
    // box beside it. When the skip gives null the answer stays 1.
    const char *end = json_skipobject(s.c_str() + brace);
    return end && std::strstr(end, kBox) ? 2 : 1;
}

long oldtext_objects(const std::string &s)
{
    static const char kCount[] = "window clipboard copycount";
    size_t at = s.find(kCount);
    if (at != std::string::npos) {
        // The marker is 26 characters and one blank follows, hence 27. "copycount 5" gives 5,
        // clamped below to 2, and a negative number gives 0. Text that ends at the marker also
        // gives 0.
        long n = at + 27 < s.size() ? std::strtol(s.c_str() + at + 27, nullptr, 10) : 0;
        return n > 2 ? 2 : (n < 0 ? 0 : n);
    }
    // Each word begins with a blank because it is compared from p + 2, directly behind "#P". "#P
    // connect 0 1" is thus skipped, while a "#P" line that starts with none of these counts as an
    // object.
    static const char *const kNotObjects[] = {" window setfont", " connect", " pop", " fasten", " objectname",
                                              " window linecount"};
    long n = 0;
    // Stops at two, since callers only tell none, one and several apart.
    for (size_t p = s.find("#P"); p != std::string::npos && n < 2; p = s.find("#P", p + 2)) {
        bool object = true;
        for (const char *word : kNotObjects)
            object = object && s.compare(p + 2, std::strlen(word), word) != 0;
        n += object;
    }
    return n;
}

long compute_count()
{
    std::string s;
    if (!clip_text(s))
        return 0;
    // Classifies the text just fetched instead of asking types_now, so the mask belongs to exactly
    // the text being counted. Compressed JSON is not unpacked for this and reports 0.
    long types = text_types(s);
    if (types & CLIPBOARD_JSON)
        return is_compressed(s) ? 0 : json_objects(s);
    return types & CLIPBOARD_OLDTEXT ? oldtext_objects(s) : 0;
}

// Folds both change numbers into one: 3 and 2 give 3 * 65536 + 2 = 196610. A step in either one
// alters the sum, which makes both caches stale.
long changes() { return systemclip_changenumber() * 65536 + systemclip_privatechangenumber(); }

long types_now()
{
    // Read before the clipboard is scanned. If the content changes during the scan, the value is
    // filed under the older count and the next call computes it again.
    long now = changes();
    if (!s_types.fresh(now))
        s_types.value = compute_types(), s_types.changes = now;
    return s_types.value;
}

/* Decompresses a compressed block in place; false when that fails. */
bool expand(std::string &text)
{
    // Text that is not compressed passes through untouched and counts as success, so callers need
    // not test first.
    if (!is_compressed(text))
        return true;
    t_handle h = sysmem_newhandle(0);
    bool ok = h && compression_decompressjson(text.data(), (long)text.size(), h) == VEK_ERR_NONE;
    // Stops at the first zero byte but never reads past the handle's size, so the block need not
    // be terminated.
    if (ok)
        text.assign(*h, strnlen(*h, (size_t)sysmem_handlesize(h)));
    if (h)
        sysmem_freehandle(h);
    return ok;
}

/* "copytext": the text between the marker and its "#E". */
bool copy_text(const std::string &s, std::string &out)
{
    static const char kMarker[] = "window clipboard copytext";
    size_t at = s.find(kMarker);
    if (at == std::string::npos || at == 0)
        return false;
    // sizeof is 26: 25 characters plus the terminator, which here stands for the blank.
    size_t from = at + sizeof kMarker; /* the marker and its blank */
    size_t e = s.find("#E", at + 26);
    // There must be at least one character before "#E", because the one directly before it is
    // dropped. With e equal to from, the unsigned length e - 1 - from would wrap round to a huge
    // value.
    if (e == std::string::npos || e < from + 1)
        return false;
    // For "copytext abc;#E", from is at the a and e lies 4 further on, so 3 characters are taken:
    // "abc" without the semicolon.
    out = s.substr(from, e - 1 - from);
    if (!out.empty() && out.front() == '"')
        out.erase(0, 1);
    if (!out.empty() && out.back() == '"')
        out.pop_back();
    return true;
}

// Null while nothing is bound to the symbol, so the caller tests it before touching the
// preference.
object *pref_owner() { return (object *)VEK_SYM("vek")->thing; }

} // namespace

VEK_BEGIN_C

long jclipboard_tobinbuf(void *, binbuf *b, short *wrap)
{
    std::string text;
    if (!clip_text(text))
        return -1;
    bool complete = text.find("vek v2;") != std::string::npos;
    // Has to be worked out before *wrap is overwritten: on entry it asks for wrapping, on return
    // it says whether the text held "vek v2;". Text with that header is never wrapped.
    bool wrapping = wrap && *wrap && !complete;
    if (wrap)
        *wrap = complete ? 1 : 0;
    // Tested only now, so a caller can pass a null buffer just to get the answer in *wrap. The
    // return value is -1 even so.
    if (!b)
        return -1;
    if (wrapping) {
        long had = 0;
        return (long)clipboard_tobinbuf(text.c_str(), (long)text.size(), b, &had);
    }
    return (long)clipboard_parsebinbuf(text.c_str(), (long)text.size(), b);
}

void jclipboard_frombinbuf(void *, binbuf *b)
{
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    // The clipboard is replaced only after the conversion succeeded; otherwise its old content
    // stays.
    if (h && b && binbuf_totext(b, h, &size) == VEK_ERR_NONE)
        systemclip_puttext(*h, size);
    if (h)
        sysmem_freehandle(h);
}

// Returns 0 with the dictionary in *result, which then belongs to the caller. On any failure
// *result is left as it was, so it must not be read without checking the return value.
long jclipboard_todictionary(void *, _dictionary **result)
{
    if (!result)
        return -1;
    std::string text;
    if (!clip_text(text))
        return -1;
    if (!expand(text))
        return -1;
    _jsonreader *reader = jsonreader_new();
    if (!reader)
        return VEK_ERR_OUT_OF_MEMORY;
    atom value;
    // Preset to a null object so that a parse which reports no error yet delivers no value can be
    // recognised below.
    atom_setobj(&value, nullptr);
    t_vek_err err = jsonreader_parse_len(reader, text.c_str(), (long)text.size(), &value);
    if (!err && value.a_type == ATOM_OBJ && !value.a_w.w_obj)
        err = VEK_ERR_GENERIC; /* the text ended inside its value */
    if (err) {
        char why[256] = "";
        // The message comes from the reader, so it has to be fetched before the reader is freed.
        jsonreader_errorstring(reader, text.c_str(), why);
        object_error(nullptr, "clipboard JSON conversion");
        object_error(nullptr, "%s", why);
    }
    object_free(reader);
    if (err)
        return (long)err;
    object *o = atom_getobj(&value);
    if (o && object_classname(o) == VEK_SYM("dictionary")) {
        *result = (_dictionary *)o;
        return 0;
    }
    // Valid JSON whose value is some other kind of object is freed here, since the caller never
    // gets to see it.
    if (o)
        object_free(o);
    return -1;
}

long jclipboard_fromdictionary_compress(void *, _dictionary *d, long compress)
{
    _jsonwriter *writer = jsonwriter_new();
    if (!writer || !d) {
        if (writer)
            object_free(writer);
        return -1;
    }
    t_handle text = nullptr;
    t_vek_err err = jsonwriter_writedictionary(writer, d);
    if (!err)
        err = jsonwriter_getoutput(writer, &text);
    // Takes the text away from the writer so that it outlives the object_free that follows. From
    // here on this function must free it.
    if (!err)
        jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    if (err)
        return (long)err;
    long length = (long)strnlen(*text, (size_t)sysmem_handlesize(text));
    // Asking for compression never falls back to plain text: if the handle or the compression
    // fails, the error branch is taken and the clipboard is not written.
    t_handle packed = compress ? sysmem_newhandle(0) : nullptr;
    if (packed && compression_compressjson(*text, length, packed) == VEK_ERR_NONE)
        err = (t_vek_err)systemclip_puttext(*packed, (long)strnlen(*packed, (size_t)sysmem_handlesize(packed)));
    else if (compress)
        err = VEK_ERR_GENERIC;
    else
        err = (t_vek_err)systemclip_puttext(*text, length);
    if (packed)
        sysmem_freehandle(packed);
    sysmem_freehandle(text);
    return (long)err;
}

long jclipboard_fromdictionary(void *x, _dictionary *d) { return jclipboard_fromdictionary_compress(x, d, 0); }

void jclipboard_getcopytext(void *, t_handle h)
{
    std::string text, out;
    if (!h || !clip_text(text) || (text_types(text) & (CLIPBOARD_JSON | CLIPBOARD_ATTRJSON)) ||
        !(text_types(text) & CLIPBOARD_OLDTEXT) || !copy_text(text, out))
        return;
    // One byte more than the text for the terminating zero: "abc" makes a 4-byte handle. When
    // there is no copy text h is not touched, so its old content remains.
    if (sysmem_resizehandle(h, (long)out.size() + 1) == VEK_ERR_NONE)
        std::memcpy(*h, out.c_str(), out.size() + 1);
}

// Gives 0, 1, or 2 for two or more; it is not an exact count. Plain text and images give 0.
long jclipboard_objectcount(void *)
{
    long now = changes();
    if (!s_count.fresh(now))
        s_count.value = compute_count(), s_count.changes = now;
    return s_count.value;
}

long jclipboard_clear(void *)
{
    systemclip_clear();
    return 0;
}

long jclipboard_datatypes_msg(void *) { return types_now(); }

// One shared bit is enough: a mask of CLIPBOARD_OLDTEXT | CLIPBOARD_JSON yields 1 for either kind.
long jclipboard_hasdatatype(void *, long mask) { return (types_now() & mask) ? 1 : 0; }

long jclipboard_getdatasize(void *, long type)
{
    if (type == CLIPBOARD_IMAGE)
        return 0;
    long n = 0;
    systemclip_gettext(&n, nullptr);
    return n;
}

// What target means depends on type. For an image it is passed on as the address of a surface
// pointer; for everything else *target must already be a handle, which receives the text.
long jclipboard_getdata(void *, void **target, long type)
{
    if (type == CLIPBOARD_IMAGE)
        return systemclip_getimage((t_jsurface **)target) == 0 ? 0 : -1;
    return target && systemclip_gettext(nullptr, (t_handle)*target) == 0 ? 0 : -1;
}

long jclipboard_setdata(void *, long size, long type, void *data)
{
    // A null data pointer is accepted only together with size 0. Images cannot be set this way.
    if (type == CLIPBOARD_IMAGE || size < 0 || (!data && size))
        return -1;
    systemclip_puttext((const char *)data, size);
    return 0;
}

long jclipboard_getimage(void *, t_jsurface **target) { return systemclip_getimage(target) == 0 ? 0 : -1; }

/* The next untitled title, from the counter patcher and text windows share. */
static symbol *next_untitled(void)
{
    const char *title = vekpatcher_jwind_nextuntitled();
    if (title)
        return gensym(title);
    char name[64];
    std::snprintf(name, sizeof name, "Untitled%ld", ++s_untitled);
    return gensym(name);
}

/* Plain text opens in a new untitled text window, pasted there. */
static void newfrom_text(void)
{
    // No text is handed over: the new window gets a "paste" message and fetches the clipboard
    // itself.
    object *ed = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("jed"), nullptr, nullptr);
    if (!ed)
        return;
    object_attr_setsym(ed, VEK_SYM("title"), next_untitled());
    object_method_typed(ed, VEK_SYM("paste"), 0, nullptr, nullptr);
}

void jclipboard_newfrom(void *)
{
    loadbang_clearqueue();
    long types = types_now();
    // Attribute JSON carries neither of these bits, so it opens as plain text. An image alone
    // opens nothing.
    if (!(types & (CLIPBOARD_OLDTEXT | CLIPBOARD_JSON))) {
        if (types & CLIPBOARD_TEXT)
            newfrom_text();
        return;
    }
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!p)
        return;
    if (!jpatcher_getfirstview(p))
        jpatcher_makeview(p, nullptr);
    _jpatchercontroller *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    object *owner = pref_owner();
    // The preference is forced on for this paste only, so its old value is kept here and put back
    // after the transaction. The restore comes ahead of the validity check, so the early return
    // there cannot leave the user's setting changed.
    t_atom_long loadbang = owner ? object_attr_getlong(owner, VEK_SYM("loadbangonpaste")) : 0;
    if (owner)
        object_attr_setlong(owner, VEK_SYM("loadbangonpaste"), 1);
    jpatchercontroller_begintransaction_localized(c, VEK_SYM("newfromclipboard"));
    atom flags;
    atom_setlong(&flags, 83);
    object_method_typed(c, VEK_SYM("paste"), 1, &flags, nullptr);
    jpatchercontroller_endtransaction(c);
    if (owner)
        object_attr_setlong(owner, VEK_SYM("loadbangonpaste"), loadbang);
    // The patcher may be gone after the paste, so p is tested before it is used again. Leaving
    // here also spends no untitled number.
    if (!object_valid((object *)p) || object_classname(p) != VEK_SYM("jpatcher"))
        return;
    object_attr_setsym(p, VEK_SYM("name"), next_untitled());
    object_attr_setlong(p, VEK_SYM("locked"), 0);
    object_method(p, VEK_SYM("vis"));
    object_attr_setlong(p, VEK_SYM("dirty"), 1);
}

void jclipboard_initclass(void)
{
    if (s_class)
        return;
    // Instances are a bare object with no fields of their own; what the class remembers sits in
    // the file's statics.
    s_class = class_new("clipboard", (method)jclipboard_new, (method)nullptr, (long)sizeof(object), nullptr, 0, 0);
    class_obexoffset_set(s_class, (long)offsetof(object, o_obex));
    // The functions are stored as untyped method pointers, so a sender must pass exactly the C
    // arguments of the function named here. A changed signature means changing its senders too.
    const struct {
        const char *name;
        method fn;
    } kMessages[] = {
        {"newfrom", (method)jclipboard_newfrom},
        {"tobinbuf", (method)jclipboard_tobinbuf},
        {"frombinbuf", (method)jclipboard_frombinbuf},
        {"todictionary", (method)jclipboard_todictionary},
        {"fromdictionary", (method)jclipboard_fromdictionary},
        {"fromdictionary_compress", (method)jclipboard_fromdictionary_compress},
        {"getcopytext", (method)jclipboard_getcopytext},
        {"objectcount", (method)jclipboard_objectcount},
        {"clear", (method)jclipboard_clear},
        {"hasdatatype", (method)jclipboard_hasdatatype},
        {"datatypes", (method)jclipboard_datatypes_msg},
        {"getdatasize", (method)jclipboard_getdatasize},
        {"getdata", (method)jclipboard_getdata},
        {"setdata", (method)jclipboard_setdata},
        {"getimage", (method)jclipboard_getimage},
    };
    for (const auto &m : kMessages)
        class_addmethod(s_class, m.fn, m.name, ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_class);
}

// Needs jclipboard_initclass to have run, as s_class is null before that.
void *jclipboard_new(void) { return object_alloc(s_class); }

VEK_END_C

/* The class is made with the kernel object "vek", so every program that
 * runs patchers has it. */
void jclipboard_register(void)
{
    // The lambda ignores the class it is given and only triggers the registration. Running it
    // again does no harm, as jclipboard_initclass returns once s_class is set.
    class_extend(&vek_vek_extensions, "patcher/clipboard: jclipboard_initclass", [](vekclass *) { jclipboard_initclass(); });
}
