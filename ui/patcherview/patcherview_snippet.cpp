/* A patcher's boxes described as a snippet ("getsnippetinfo"): its name,
 * the kind of patcher it fits, the classes and tags of its objects, a
 * description and a picture of the boxes as the view draws them. Entries
 * "name", "tags" and "description" already there are kept; "objects" and
 * "image" are always written again. */
#include "ui/patcherview/patcherview.h"
#include "ui/patcherview/patcherview_extensions.h"
#include "patcher/patcher_extensions.h"
#include "ui/patcherview/patcherview_internal.h"
#include "graphics/jgraphics.h"
#include "kernel/data/dictionary.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills a dictionary with a description of some boxes of a patcher. jpatcher_getsnippetinfo
// settles which view and boxes to use, walks the boxes once to collect class names and feature
// flags, then writes the results as text entries through put_text. The picture comes last and is
// stored as base64 PNG text, with a placeholder where nothing can be drawn. The registration at
// the end adds the messages to the patcher and view classes.
bool begins(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

bool has_entry(_dictionary *d, const char *key) { return dictionary_hasentry(d, gensym(key)) != 0; }

/* The picture shown for a snippet that has no boxes or no view: a plain
 * 256 x 256 PNG, made once. */
const std::string &placeholder()
{
    // The lambda runs on the first call only and its result is kept, including the empty string
    // left when no surface could be made.
    static const std::string text = [] {
        std::string out;
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
        if (!s)
            return out;
        t_jgraphics *g = jgraphics_create(s);
        jgraphics_set_source_rgba(g, 0.85, 0.85, 0.85, 1);
        jgraphics_rectangle(g, 0, 0, 256, 256);
        jgraphics_fill(g);
        jgraphics_set_source_rgba(g, 0.6, 0.6, 0.6, 1);
        jgraphics_set_line_width(g, 4);
        jgraphics_rectangle(g, 48, 96, 160, 64);
        jgraphics_stroke(g);
        jgraphics_destroy(g);
        char *b64 = nullptr;
        long size = 0;
        jgraphics_write_image_surface_to_base64(s, JGRAPHICS_FILEFORMAT_PNG, &b64, &size);
        if (b64)
            out.assign(b64, (size_t)size);
        sysmem_freeptr(b64);
        jgraphics_surface_destroy(s);
        return out;
    }();
    return text;
}

std::string picture(void *view, long count, atom *boxes)
{
    if (!view || count == 0)
        return placeholder();
    const _rect everything = {0, 0, 0, 0};
    t_jsurface *s = patcherview_getexportimagesurface_ex(view, 72, count, boxes, 0, 1, everything);
    if (!s)
        return placeholder();
    char *b64 = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_base64(s, JGRAPHICS_FILEFORMAT_PNG, &b64, &size);
    jgraphics_surface_destroy(s);
    // The text is copied by its reported size before the buffer is freed; a failed write gives the
    // placeholder instead.
    std::string out = b64 ? std::string(b64, (size_t)size) : placeholder();
    sysmem_freeptr(b64);
    return out;
}

std::string joined(const std::vector<std::string> &parts)
{
    std::string out;
    // The separator is added only once there is text, so "a" and "b" give "a, b" and an empty list
    // gives an empty string.
    for (const std::string &p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

void put_text(_dictionary *d, const char *key, const std::string &text)
{
    // The old entry is removed first, so the new text replaces it.
    dictionary_deleteentry(d, gensym(key));
    dictionary_appendsym(d, gensym(key), gensym(text.c_str()));
}

/* The name of the patcher the snippet came from: its top patcher's file,
 * else its name, else "untitled patcher". */
std::string source_name(_jpatcher *p)
{
    _jpatcher *top = jpatcher_get_toppatcher(p);
    symbol *file = top ? jpatcher_get_filename(top) : nullptr;
    // An empty file name counts as missing, and so does an empty patcher name below.
    if (file && *file->name)
        return file->name;
    symbol *name = top ? jpatcher_get_name(top) : nullptr;
    if (name && *name->name)
        return name->name;
    return "untitled patcher";
}

} // namespace

long jpatcher_getsnippetinfo(_jpatcher *p, void *view, _dictionary *d, long count, atom *boxes)
{
    if (!p || !d)
        return 0;
    if (!view)
        view = jpatcher_get_firstview(p);
    atom *all = nullptr;
    // A zero count or a null array means all boxes of the patcher. The count is reset so that a
    // number passed without an array is not used. Only the array fetched here, kept in all, is
    // freed at the end; the caller's own is left alone.
    if (count == 0 || !boxes) {
        count = 0;
        jpatcher_getboxes(p, &count, &all);
        boxes = all;
    }
    symbol *space = object_attr_getsym(p, VEK_SYM("classnamespace"));
    // A patcher without a class namespace is treated as an ordinary "box" one.
    const char *ns = space ? space->name : "box";
    bool midi = false, javascript = false, java = false, audio = false, video = false, opengl = false, v4t = false,
         oru = false;
    std::vector<std::string> classes;
    for (long i = 0; i < count; i++) {
        _jbox *b = (_jbox *)atom_getobj(boxes + i);
        object *o = b ? (object *)jbox_get_object(b) : nullptr;
        symbol *cls = o ? object_classname(o) : nullptr;
        // A box skipped here adds no class or tag but still counts in the description's total.
        if (!cls || !*cls->name)
            continue;
        const char *c = cls->name;
        // Each flag stays set once one object matches. For midi, either of the two methods or
        // "midi" anywhere in the class name is enough.
        midi = midi || zgetfn(o, VEK_SYM("inportdeleted")) || zgetfn(o, VEK_SYM("outportdeleted")) || std::strstr(c, "midi");
        javascript = javascript || begins(c, "js");
        java = java || begins(c, "vkj");
        audio = audio || std::strchr(c, '~');
        opengl = opengl || begins(c, "zvl.gl.");
        // The two prefixes overlap, so the longer one is excluded: "zvl.gl.x" sets opengl only,
        // "zvl.x" sets video only.
        video = video || (begins(c, "zvl.") && !begins(c, "zvl.gl."));
        v4t = v4t || begins(c, "tarn.");
        oru = oru || object_attr_get(o, VEK_SYM("oru"));
        // Each class is listed once, in the order first met: classes a, b, a give "a, b".
        bool known = false;
        for (const std::string &k : classes)
            known = known || k == c;
        if (!known)
            classes.push_back(c);
    }
    std::vector<std::string> tags;
    // This table fixes the order of the tags, whatever the order of the boxes: an audio object
    // before a js one still gives "javascript, audio".
    const std::pair<bool, const char *> flags[] = {{midi, "midi"},   {javascript, "javascript"}, {java, "java"},
                                                   {audio, "audio"}, {video, "video"},           {opengl, "opengl"},
                                                   {v4t, "v4t"},     {oru, "oru"}};
    for (const auto &f : flags)
        if (f.first)
            tags.push_back(f.second);
    const char *type = nullptr;
    bool known_space = true;
    if (!std::strcmp(ns, "dsp.oru"))
        type = "oruaudio";
    else if (!std::strcmp(ns, "zvl.oru"))
        type = "oruzarvel";
    else if (!std::strcmp(ns, "zepo"))
        type = "zepo";
    else if (std::strcmp(ns, "box") != 0)
        known_space = false;
    // The type doubles as the last tag, so it must be known before the tags are joined.
    if (type)
        tags.push_back(type);

    if (!has_entry(d, "name"))
        put_text(d, "name", "Untitled Snippet (from " + source_name(p) + ")");
    // There are three outcomes: a type is written, a plain "box" patcher loses any old "type", and
    // an unknown namespace reports an error and leaves an existing "type" as it was.
    if (type)
        put_text(d, "type", type);
    else if (known_space)
        dictionary_deleteentry(d, VEK_SYM("type"));
    else
        object_error((object *)p, "unknown class name space %s", ns);
    put_text(d, "objects", joined(classes));
    if (!has_entry(d, "tags"))
        put_text(d, "tags", joined(tags));
    if (!has_entry(d, "description")) {
        // Without boxes the span stays zero and the text reads "0 x 0, containing 0 objects".
        // Fractions are cut off, so a width of 120.7 shows as 120.
        _rect span = {0, 0, 0, 0};
        if (count > 0)
            jpatcher_boxspan(p, view, count, boxes, &span);
        char text[256];
        snprintf(text, sizeof text, "%d x %d, containing %ld %s", (int)span.width, (int)span.height, count,
                 count == 1 ? "object" : "objects");
        put_text(d, "description", text);
    }
    put_text(d, "image", picture(view, count, boxes));
    // Freed only now, because the picture above still reads the boxes through this array.
    if (all)
        sysmem_freeptr(all);
    return 0;
}

/* Snippets are kept nowhere: nothing is saved. */
long patcherview_savesnippetwithname(void *, const char *) { return -1; }

namespace {
// The long result travels back as a pointer-sized value, so a caller must cast it to an integer to
// see the -1.
void *view_savesnippet(void *view, const char *name) { return (void *)(t_ptr_int)patcherview_savesnippetwithname(view, name); }
} // namespace

void jpatcher_register_snippet(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_getsnippetinfo, "getsnippetinfo", ATOM_CANT, 0);
}

void patcherview_snippet_register(void)
{
    // "getsnippetinfo" is answered by patchers and "savesnippetwithname" by views, so each goes to
    // its own extension list.
    class_extend(&jpatcher_extensions, "ui/patcherview: jpatcher_register_snippet", jpatcher_register_snippet);
    class_extend(&patcherview_extensions, "ui/patcherview: savesnippetwithname", [](vekclass *c) {
        class_addmethod(c, (method)view_savesnippet, "savesnippetwithname", ATOM_CANT, 0);
    });
}
