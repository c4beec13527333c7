/* string and stringwrap: a handle on a named string object that replaces,
 * edits and sends its text, and its script twin. New text arrives through
 * the string layer's input stage as message text; every change touches
 * "length" (in UTF-8 characters) and sends "modified". */
#include "objects/common.h"
#include "objects/dict.h"
#include "objects/dataops.h"

#include <cstring>
#include <string>

namespace vekobj {

namespace {

// string holds a reference taken in bind and given back in string_free_box. string and name change
// together, in bind, so that the name sent out belongs to the text held here.
struct t_stringobj {
    object ob;
    _string *string;
    symbol *name;
    t_handleports ports; /* all null for the script twin */
};

vekclass *s_string_class, *s_stringwrap_class;

// Called after the edit, so a listener that asks for the length in reply gets the new count from
// length_get. It sends nothing from the outlets.
void changed(t_stringobj *x)
{
    object_attr_touch(x, VEK_SYM("length"));
    object_notify(x, VEK_SYM("modified"), nullptr);
}

void send_name(t_stringobj *x)
{
    // The name goes out, not the text. The script twin has no outlet, so there the call does
    // nothing.
    if (x->ports.dataout)
        outlet_string(x->ports.dataout, x->name);
}

t_vek_err bind(t_stringobj *x, symbol *requested)
{
    // A missing or empty name asks for a unique one. Binding to the name already held returns
    // early, without a notification.
    symbol *name = requested && requested != vek_sym_empty() ? requested : symbol_unique();
    if (name == x->name)
        return VEK_ERR_NONE;
    // A string already registered under the name is shared, so boxes with the same name edit one
    // text. Otherwise an empty one is registered, and name is passed by address so that x->name
    // takes whatever name registration settles on.
    _string *s = stringobj_findregistered_retain(name);
    if (!s && !(s = stringobj_register(string_new_lock(""), &name)))
        return VEK_ERR_GENERIC;
    // The new string is in place before the old one is released, so x->string does not point at a
    // released string. A failure above leaves the old binding whole.
    _string *old = x->string;
    x->string = s;
    x->name = name;
    if (old)
        stringobj_release(old);
    changed(x);
    return VEK_ERR_NONE;
}

t_vek_err name_set(t_stringobj *x, void *, long argc, atom *argv)
{
    return bind(x, argc > 0 && argv->a_type == ATOM_SYM ? argv->a_w.w_sym : nullptr);
}

t_vek_err length_get(t_stringobj *x, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    long n = 0;
    if (x->string) {
        // The string may be shared, so the lock keeps its text from being replaced during the
        // count. The count is worked out on each request, and "é" counts as 1 although it takes
        // two bytes.
        string_rdlock(x->string);
        n = charset_utf8_count(string_getptr(x->string), nullptr);
        string_rdunlock(x->string);
    }
    atom_setlong(*argv, n);
    return VEK_ERR_NONE;
}

std::string text_of(long argc, atom *argv)
{
    char *text = nullptr;
    long size = 0;
    if (argc > 0)
        atom_gettext(argc, argv, &size, &text, 386);
    std::string s = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    return s;
}

std::string current(t_stringobj *x)
{
    // Returns a copy, so the lock is already given up when the caller goes on to change the
    // string. Callers must first check that x->string is set.
    string_rdlock(x->string);
    std::string s = string_getptr(x->string);
    string_rdunlock(x->string);
    return s;
}

void string_stringproc(t_stringobj *x, const char *text)
{
    if (!x->string)
        return;
    string_replace(x->string, text);
    changed(x);
    // Only text at the left inlet of the box sends the name on; the right inlet, 1, sets the text
    // silently. The class test comes first, so the script twin is not asked for an inlet.
    if (object_class(x) == s_string_class && proxy_getinlet(x) != 1)
        send_name(x);
}

void string_bang(t_stringobj *x)
{
    send_name(x);
}

void string_clear(t_stringobj *x)
{
    if (!x->string)
        return;
    // The argument type selects the string layer's function of the same name, so this is no
    // recursion. string_append below relies on the same overloading.
    string_clear(x->string);
    changed(x);
}

void string_prepend(t_stringobj *x, symbol *, long argc, atom *argv)
{
    std::string add = text_of(argc, argv);
    if (!x->string || add.empty())
        return;
    // The texts are joined with nothing between them: "ab" before "cd" gives "abcd".
    string_replace(x->string, (add + current(x)).c_str());
    changed(x);
}

void string_append(t_stringobj *x, symbol *, long argc, atom *argv)
{
    std::string add = text_of(argc, argv);
    if (!x->string || add.empty())
        return;
    string_append(x->string, add.c_str());
    changed(x);
}

void string_atoms(t_stringobj *x)
{
    if (!x->string || !x->ports.atomsout)
        return;
    long ac = 0;
    atom *av = nullptr;
    std::string t = current(x);
    if (t.empty() || text_toatoms(t.c_str(), &ac, &av) != VEK_ERR_NONE)
        return;
    if (ac > 0)
        dictobj_outlet_atoms_prefix_ext(x->ports.atomsout, nullptr, ac, av, 0);
    if (av)
        sysmem_freeptr(av);
}

t_vek_err string_getvalueof(t_stringobj *x, long *ac, atom **av)
{
    return getvalueof_object(x->string, ac, av);
}

t_vek_err string_setvalueof(t_stringobj *x, long ac, atom *av)
{
    if (!x->string || ac < 1)
        return VEK_ERR_GENERIC;
    // A string object is copied into the box's own string, so the box keeps its name and binding;
    // copying is skipped when both are the same object. Other values take the input stage and
    // arrive at string_stringproc.
    if (ac == 1 && atomisstring(av)) {
        if ((void *)av->a_w.w_obj != (void *)x->string)
            string_clone_to_existing((_string *)av->a_w.w_obj, x->string);
        send_name(x);
        return VEK_ERR_NONE;
    }
    stringobj_setatoms(x, nullptr, ac, av, 3);
    return VEK_ERR_NONE;
}

void string_assist(t_stringobj *, void *, long kind, long index, char *text)
{
    static const char *const inlets[] = {"messages in", "set string value, messages in"};
    static const char *const outlets[] = {"string out", "atoms out", "dumpout"};
    assist_table(text, kind, index, inlets, 2, outlets, 3);
}

/* ---- stringwrap ---- */

t_vek_err wrap_get(t_stringobj *x, symbol *, long, atom *, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->string)
        return VEK_ERR_GENERIC;
    atom_setobj(rv, string_new(current(x).c_str()));
    return VEK_ERR_NONE;
}

t_vek_err wrap_set(t_stringobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->string)
        return VEK_ERR_GENERIC;
    stringobj_setatoms(x, nullptr, argc, argv, 3);
    return VEK_ERR_NONE;
}

// Turns a box edit into a script method: F is fixed at compile time, so each instance is a plain
// function that can be registered. The string is checked here because F returns silently without
// one and could not report the error.
template <void (*F)(t_stringobj *, symbol *, long, atom *)>
t_vek_err wrap_edit(t_stringobj *x, symbol *s, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->string)
        return VEK_ERR_GENERIC;
    F(x, s, argc, argv);
    return VEK_ERR_NONE;
}

t_vek_err wrap_clear(t_stringobj *x, symbol *, long, atom *, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    string_clear(x);
    return x->string ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err wrap_stringify(t_stringobj *x, symbol *, long, atom *, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->string)
        return VEK_ERR_GENERIC;
    _jsonwriter *w = jsonwriter_new();
    std::string text;
    if (w) {
        atom a;
        atom_setobj(&a, x->string);
        jsonwriter_writeatom(w, &a);
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        text = h && *h ? *h : "";
        object_free(w);
        // The writer puts the text in quotes; these are removed while the escapes inside stay, so
        // a"b comes out as a\"b. The size test keeps a lone quote from counting as both ends.
        // Without a writer the result is empty.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
    }
    atom_setobj(rv, string_new(text.c_str()));
    return VEK_ERR_NONE;
}

/* One JSON value; the reader takes only objects and arrays at the top, so
 * a lone value is read as the one element of an array. */
bool parse_json_value(const std::string &text, atom *result)
{
    result->a_type = ATOM_NOTHING;
    result->a_w.w_obj = nullptr;
    _jsonreader *r = jsonreader_new();
    if (!r)
        return false;
    bool ok = jsonreader_parse(r, text.c_str(), result) == VEK_ERR_NONE && result->a_type != ATOM_NOTHING;
    if (!ok) {
        atom wrapped;
        wrapped.a_type = ATOM_NOTHING;
        wrapped.a_w.w_obj = nullptr;
        // 5 is read as [5] and its one element returned. Text such as 1,2 becomes an array of two,
        // which the count test rejects, so it is not mistaken for a single value.
        std::string list = "[" + text + "]";
        if (jsonreader_parse(r, list.c_str(), &wrapped) == VEK_ERR_NONE && atomisatomarray(&wrapped)) {
            _atomarray *a = (_atomarray *)wrapped.a_w.w_obj;
            if (a->ac == 1) {
                *result = a->av[0];
                a->ac = 0; /* the element is handed over, not freed with the array */
                ok = true;
            }
        }
        if (wrapped.a_type == ATOM_OBJ && wrapped.a_w.w_obj)
            object_free(wrapped.a_w.w_obj);
    }
    object_free(r);
    return ok;
}

t_vek_err wrap_parse(t_stringobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->string)
        return VEK_ERR_GENERIC;
    const char *text = argc > 0 && argv->a_type == ATOM_SYM ? argv->a_w.w_sym->name
                       : argc > 0 && atomisstring(argv)     ? string_getptr((_string *)argv->a_w.w_obj)
                                                            : "\"\"";
    // The copy is needed because the argument may be this object's own string, whose text is
    // overwritten below.
    std::string own = text;
    atom result;
    bool ok = parse_json_value(own, &result);
    // A number or symbol goes through the input stage and a string object is cloned. Anything
    // else, be it an object, an array or text that does not parse, is stored as given: {"a":1}
    // stays {"a":1}.
    if (ok && (result.a_type == ATOM_LONG || result.a_type == ATOM_FLOAT || result.a_type == ATOM_SYM)) {
        stringobj_setatoms(x, nullptr, 1, &result, result.a_type == ATOM_SYM ? 4 : result.a_type);
    } else if (ok && atomisstring(&result)) {
        string_clone_to_existing((_string *)result.a_w.w_obj, x->string);
    } else {
        string_replace(x->string, own.c_str());
    }
    if (result.a_type == ATOM_OBJ && result.a_w.w_obj)
        object_free(result.a_w.w_obj);
    // Cloning and replacing bypass string_stringproc, so the change has to be announced here.
    changed(x);
    return VEK_ERR_NONE;
}

long wrap_constructor(void *)
{
    return 1;
}

/* ---- creation ---- */

void *string_new_box(symbol *sel, long argc, atom *argv)
{
    bool wrap = sel == VEK_SYM("stringwrap");
    auto *x = (t_stringobj *)object_alloc(wrap ? s_stringwrap_class : s_string_class);
    if (!x)
        return nullptr;
    symbol *unique = symbol_unique();
    // A "name" attribute among the arguments reaches name_set and binds the string here; the
    // unique name is used only when none did.
    attr_args_process(x, (short)argc, argv);
    if (!x->name)
        bind(x, unique);
    long lead = attr_args_offset((short)argc, argv);
    // Arguments ahead of the first attribute are the initial text: "hello world @name foo" has
    // two. This must follow the binding, because string_stringproc drops text while there is no
    // string.
    if (lead > 0)
        stringobj_setatoms(x, nullptr, lead, argv, 3);
    // The ports are made last, so setting the initial text sends nothing: send_name finds no
    // outlet yet.
    if (!wrap)
        handleports_new(&x->ob, &x->ports);
    return x;
}

void string_free_box(t_stringobj *x)
{
    // Released and not freed, as other boxes may hold the same string. It is null if binding
    // failed.
    if (x->string)
        stringobj_release(x->string);
    handleports_free(&x->ports);
}

void declare_common(vekclass *c)
{
    _attr *a = declare_attr(c, "name", "symbol", offsetof(t_stringobj, name), nullptr, nullptr, nullptr, false);
    // Without this setter a new name would only be stored in the field, and the box would go on
    // using the string of the old one.
    object_method(a, VEK_SYM("setmethod"), VEK_SYM("set"), (method)name_set);
    class_addattr(c, attr_offset_new("length", VEK_SYM("long"), 0, (method)length_get, nullptr, 0));
    class_attr_addattr_parse(c, "length", "readonly", VEK_SYM("long"), 0, "1");
    class_addmethod(c, (method)string_stringproc, "stringproc", ATOM_CANT, 0);
    class_addmethod(c, (method)string_getvalueof, "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)string_setvalueof, "setvalueof", ATOM_CANT, 0);
}

void string_box_class()
{
    vekclass *c = class_new("string", (method)string_new_box, (method)string_free_box, sizeof(t_stringobj), nullptr,
                            ATOM_GIMME, 0);
    stringobj_setupclass(c, 0, 0, STRINGOBJ_MASK_DICTIONARY_UNSUPPORTED | STRINGOBJ_MASK_ARRAY_UNSUPPORTED);
    class_addmethod(c, (method)string_bang, "bang", 0);
    class_addmethod(c, (method)string_atoms, "atoms", 0);
    class_addmethod(c, (method)string_clear, "clear", 0);
    class_addmethod(c, (method)string_prepend, "prepend", ATOM_GIMME, 0);
    class_addmethod(c, (method)string_append, "append", ATOM_GIMME, 0);
    class_addmethod(c, (method)string_assist, "assist", ATOM_CANT, 0);
    declare_common(c);
    register_box(c);
    s_string_class = c;
}

void string_wrap_class()
{
    vekclass *c = class_new("stringwrap", (method)string_new_box, (method)string_free_box, sizeof(t_stringobj),
                            nullptr, ATOM_GIMME, 0);
    stringobj_setupclass(c, 0, 0, STRINGOBJ_MASK_DICTIONARY_UNSUPPORTED | STRINGOBJ_MASK_ARRAY_UNSUPPORTED);
    struct {
        const char *sel;
        method fn;
    } defs[] = {
        {"get", (method)wrap_get},
        {"set", (method)wrap_set},
        {"clear", (method)wrap_clear},
        {"prepend", (method)wrap_edit<string_prepend>},
        {"append", (method)wrap_edit<string_append>},
        {"stringify", (method)wrap_stringify},
        {"parse", (method)wrap_parse},
    };
    for (auto &d : defs)
        class_addmethod(c, d.fn, d.sel, ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)wrap_constructor, "atomex_constructor", ATOM_CANT, 0);
    declare_common(c);
    class_setflags(c, 2);
    // Registered under "nobox", so it is created from code and not as a patcher box.
    class_register(VEK_SYM("nobox"), c);
    s_stringwrap_class = c;
}

} // namespace
} // namespace vekobj

using namespace vekobj;

VEK_BEGIN_C

void stringobj_initclass(void)
{
    // s_string_class doubles as the mark that set-up has run, so a second call does nothing.
    if (s_string_class)
        return;
    string_box_class();
    string_wrap_class();
    string_internals_init();
    string_edit_init();
    string_convert_init();
    string_search_init();
}

VEK_END_C
