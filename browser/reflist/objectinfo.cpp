/* The row record "obc_objectinfo" and what the reference lists share. */
#include "browser/reflist/reflist_internal.h"
#include "browser/refpage/refpage.h"
#include "graphics/jgraphics.h"
#include "graphics/jgraphics_juce.h"
#include "ui/drag/jdrag.h"
#include "ui/shellui/VekLookAndFeel.h"
#include "kernel/appinterfaces.h"
#include "kernel/eventcontext.h"

#include <cstring>
#include <string>

namespace {

// Makes one record per list row and holds the filter, section and box code that both reference
// lists call. objectinfo_new makes the record, objectinfo_getdocinfo fills it from the row's
// documentation, and refsections_filter marks it or not; from then on marked_item turns a visible
// row number back into its record. objectinfo_open, objectinfo_digest and objectinfo_dragtext work
// on that record. A t_refsection owns its records, so no pointer to one may be used after its
// section is gone.
vekclass *s_class = nullptr;

void oi_getname(t_objectinfo *x, symbol **out)
{
    if (out)
        *out = x->name;
}

void oi_refpagename(t_objectinfo *x, char *out)
{
    if (out)
        std::strcpy(out, x->name ? x->name->name : "");
}

// Reads key whether it was stored as a symbol or as a string, trying the symbol first. Null covers
// a missing dictionary, a missing entry and a value that neither read accepts, so callers need a
// single test.
symbol *dict_sym(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (!d || !dictionary_hasentry(d, gensym(key)))
        return nullptr;
    if (dictionary_getsym(d, gensym(key), &s) == VEK_ERR_NONE && s)
        return s;
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == VEK_ERR_NONE && text)
        return gensym(text);
    return nullptr;
}

bool same_nocase(const char *a, const char *b) { return a && b && strcasecmp(a, b) == 0; }

// Drops the message without an error unless an object is bound to the symbol "vek" and that object
// answers msg.
void send_vek(const char *msg, symbol *arg)
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    if (!vek || !zgetfn(vek, gensym(msg)))
        return;
    atom a;
    atom_setsym(&a, arg);
    typedmess(vek, gensym(msg), 1, &a);
}

} // namespace

void objectinfo_initclass()
{
    if (!s_class) {
        vekclass *c = class_new("obc_objectinfo", nullptr, nullptr, sizeof(t_objectinfo), nullptr, 0);
        class_addmethod(c, (method)oi_getname, "getname", ATOM_CANT, 0);
        class_addmethod(c, (method)oi_getname, "getmsgname", ATOM_CANT, 0);
        class_addmethod(c, (method)oi_refpagename, "refpagename", ATOM_CANT, 0);
        class_addattr(c, attr_offset_new("dragrole", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_objectinfo, dragrole)));
        class_register(VEK_SYM("nobox"), c);
        s_class = c;
    }
}

// Sets three fields only. The others stay as object_alloc leaves them, and later code takes a null
// displayname, classnamespace or link to mean unset. The caller owns the record until it is put
// into a section.
t_objectinfo *objectinfo_new(symbol *name, symbol *role, symbol *digest)
{
    objectinfo_initclass();
    auto *x = (t_objectinfo *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->name = name;
    x->dragrole = role;
    x->digest = digest;
    return x;
}

// section maps row names to dictionaries, and the one under x->name is read; without it x stays as
// it was. dragrole must be set before the call, because it decides whether a link or a namespace
// is read.
void objectinfo_getdocinfo(t_objectinfo *x, _dictionary *section)
{
    object *own = nullptr;
    if (!x || !section || !x->name || dictionary_getdictionary(section, x->name, &own) != VEK_ERR_NONE || !own)
        return;
    auto *d = (_dictionary *)own;
    if (symbol *s = dict_sym(d, "displayname"); s && *s->name)
        x->displayname = s;
    // The two placeholder texts do not count, so x->digest keeps its value and, if that is null,
    // objectinfo_digest can still look further.
    if (symbol *s = dict_sym(d, "digest"); s && std::strcmp(s->name, "TEXT HERE") && std::strcmp(s->name, "TEXT_HERE"))
        x->digest = s;
    if (x->dragrole == VEK_SYM("url"))
        x->link = dict_sym(d, "href");
    if (x->dragrole == VEK_SYM("object")) {
        // Drops the namespace the caller may have set, since the package decides for an object
        // row. "Zepo" in any case gives zepo, "ORU" gives oru_dsp, and anything else stays null,
        // which objectinfo_digest reads as box.
        x->classnamespace = nullptr;
        symbol *package = dict_sym(d, "vekpackage");
        if (package && same_nocase(package->name, "ZEPO"))
            x->classnamespace = VEK_SYM("zepo");
        else if (package && same_nocase(package->name, "Oru"))
            x->classnamespace = VEK_SYM("oru_dsp");
    }
}

// Chooses the action by dragrole. A null role, or one such as "message", matches no branch and
// nothing happens.
void objectinfo_open(t_objectinfo *x)
{
    if (!x || !x->name)
        return;
    symbol *kind = x->dragrole;
    const char *suffix = kind == VEK_SYM("tutorial")                                 ? ".vektut.xml"
                         : kind == VEK_SYM("vignette") || kind == VEK_SYM("topic") ? ".vekvig.xml"
                                                                                     : nullptr;
    // A tutorial named "intro" is sent as "intro.vektut.xml". The buffer cuts the name at 511
    // bytes before the suffix is added, so the suffix is whole at any length.
    if (suffix) {
        char name[512];
        std::snprintf(name, sizeof name, "%s", x->name->name);
        send_vek("showdoc", gensym((std::string(name) + suffix).c_str()));
    } else if (kind == VEK_SYM("object")) {
        // A zepo class is opened by its name even if it has a displayname; for other classes the
        // displayname wins when there is one.
        symbol *which = object_classname_iszepo(x->classnamespace, x->name->name, nullptr) ? x->name
                        : x->displayname                                                   ? x->displayname
                                                                                           : x->name;
        eventcontext *ec = eventcontext_begin(12, 0, 0, x);
        classname_openhelp(which->name);
        eventcontext_end(ec);
    } else if (kind == VEK_SYM("url") && x->link && *x->link->name)
        send_vek("launchbrowser", x->link);
}

// Looks the class up only while digest is null and then keeps the answer in the record. If nothing
// is found, digest stays null and the next call looks again.
symbol *objectinfo_digest(t_objectinfo *x)
{
    if (!x->digest && x->name) {
        _dictionary *info =
            object_refpage_get_class_info_fromclassname_ex(x->classnamespace ? x->classnamespace : VEK_SYM("box"), x->name);
        if (info) {
            x->info = info;
            x->digest = dict_sym(info, "digest");
        }
    }
    return x->digest;
}

// An empty image answers a null kind and a kind without an icon. The surface has to be destroyed
// here, after the image has been made from it.
juce::Image objectinfo_icon(symbol *kind)
{
    auto *s = kind ? (t_jsurface *)interface_filekind_nametoicon(kind) : nullptr;
    if (!s)
        return {};
    juce::Image im = jgraphics_image_from_surface(s);
    jgraphics_surface_destroy(s);
    return im;
}

juce::String objectinfo_dragtext(t_objectinfo *x)
{
    if (!x)
        return {};
    t_jdrag *d = jdrag_new(); /* the one shared drag, not ours to free */
    if (!d)
        return {};
    jdrag_addsource(d, (object *)x);
    const char *text = jdrag_tostring(d);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

// items holds raw pointers that are freed here, so a record may belong to one section only.
t_refsection::~t_refsection()
{
    for (t_objectinfo *o : items)
        object_free(o);
}

// Counts marked items only. With marks 1, 0, 1 and r = 1, the first item lowers r to 0, the second
// is passed over without touching r, and the third is returned. A negative r, or one past the last
// marked item, gives null.
t_objectinfo *t_refsection::marked_item(int r) const
{
    if (r < 0)
        return nullptr;
    for (t_objectinfo *o : items)
        if (o->marked && r-- == 0)
            return o;
    return nullptr;
}

// field must have room for 64 bytes, as the filter fields of both boxes do.
void reflist_copytext(char *field, const char *text) { charset_utf8_copy(field, text, 64); }

// Marks items and counts the marks per section. Nothing is removed, so a later text can bring rows
// back. Case matters: "cyc" passes "cycle" in both modes but "bicycle" only when startswith is
// false. An empty text passes all items. Digests are tested in contains mode only, and as stored,
// without the lookup of objectinfo_digest.
void refsections_filter(std::vector<std::unique_ptr<t_refsection>> &sections, const char *text, bool startswith,
                        bool digests)
{
    char t[64];
    reflist_copytext(t, text);
    const size_t n = std::strlen(t);
    auto passes = [&](symbol *s) {
        if (!s)
            return false;
        return startswith ? std::strncmp(s->name, t, n) == 0 : std::strstr(s->name, t) != nullptr;
    };
    for (auto &s : sections) {
        s->marked = 0;
        for (t_objectinfo *o : s->items) {
            o->marked = !n || passes(o->name) || (digests && !startswith && passes(o->digest));
            s->marked += o->marked;
        }
    }
}

// list_ is built with a raw pointer taken from model_, so the class must declare model_ before
// list_.
RefListComponent::RefListComponent(std::unique_ptr<RefListModel> model)
    : model_(std::move(model)), list_(std::make_unique<HierarchicalListBox>("reflist", model_.get()))
{
    list_->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list_->setRowHeight(model_->getRowHeight());
    addAndMakeVisible(*list_);
}

// The list goes first, while the model it points to still exists.
RefListComponent::~RefListComponent() { list_.reset(); }

void RefListComponent::resized() { list_->setBounds(getLocalBounds()); }

// Null means no dictionary, a failed allocation or a failed jbox_new; in the last case the box is
// freed here. On success the caller still has to apply *d with attr_dictionary_process.
_jbox *reflist_newbox(vekclass *c, long argc, atom *argv, _dictionary **d)
{
    *d = object_dictionaryarg(argc, argv);
    auto *b = *d ? (_jbox *)object_alloc(c) : nullptr;
    if (!b)
        return nullptr;
    if (jbox_new(b, 67, argc, argv) != VEK_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    b->b_object = (object *)b;
    return b;
}

namespace {
void nothing(object *, object *) {}
void *box_notify(_jbox *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(x, s, msg, sender, data);
}
} // namespace

void reflist_boxclass(vekclass *c)
{
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    for (const char *m : {"patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)nothing, m, ATOM_CANT, 0);
    class_addmethod(c, (method)box_notify, "notify", ATOM_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0 0 100 100");
}

void reflist_contain(_jbox *box, object *view, juce::Component *c)
{
    c->setVisible(true);
    object_method(view, VEK_SYM("setcontainedcomponent"), box, c);
}

void reflist_paintrow(juce::Graphics &g, int w, int h, bool selected, bool odd, const juce::Font &font,
                      const juce::Image &icon, const juce::String &text, const juce::String &detail)
{
    if (VekLookAndFeel *look = VekLookAndFeel::getDefault())
        look->paintRowItem(g, w, h, selected, odd, font, icon, juce::Image(), text, detail, true);
}
