/* Loading the patcher document: applying the patcher dictionary's settings
 * to a new patcher, pasting boxes and cords (also into an existing
 * patcher), the document version queries, the old text form, and adopting
 * the file a patcher came from.
 *
 * A paste binds "#PD" to the patcher dictionary and owns the patcher's
 * name-change table while it runs; both are restored or freed on every
 * exit, and nested pastes (subpatchers) rebind and restore them in turn.
 * Boxes are made in document order, each at the head of the box list, and
 * every cord only after the last box, so cords find their boxes by id
 * (through the name changes when a pasted id was already taken). */
#include "patcher/jboxgroup.h"
#include "patcher/attrdefaults.h"
#include "kernel/appinterfaces.h"
#include "patcher/patcher_private.h"
#include "patcher/jpatcher_dependencies.h"
#include "kernel/atomarray.h"
#include "kernel/files/loader.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {


bool has(_dictionary *d, const char *key) { return d && dictionary_hasentry(d, gensym(key)); }

_dictionary *subdict(_dictionary *d, const char *key)
{
    object *o = nullptr;
    if (!d || !dictionary_entryisdictionary(d, gensym(key)) || dictionary_getdictionary(d, gensym(key), &o) != VEK_ERR_NONE)
        return nullptr;
    return (_dictionary *)o;
}

/* The attribute of that name from the key: the key itself, else the class
 * prototype's, else the attribute is left alone. */
void read(_jpatcher *x, _dictionary *d, const char *key, const char *attr = nullptr)
{
    dictionary_getattribute(d, gensym(key), gensym(attr ? attr : key), x);
}

void read_present(_jpatcher *x, _dictionary *d, const char *key, const char *attr)
{
    if (has(d, key))
        read(x, d, key, attr);
}

t_atom_long get_long(_dictionary *d, const char *key, t_atom_long def)
{
    t_atom_long v = def;
    if (dictionary_getlong(d, gensym(key), &v) != VEK_ERR_NONE)
        v = def;
    return v;
}

symbol *get_sym(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return d && dictionary_getsym(d, gensym(key), &s) == VEK_ERR_NONE ? s : nullptr;
}

void read_char(_dictionary *d, const char *key, char *field)
{
    if (has(d, key))
        *field = get_long(d, key, 0) != 0;
}

/* The symbols of a list entry as a list the patcher owns. */
_linklist *symbol_list(_dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &av) != VEK_ERR_NONE || n < 1)
        return nullptr;
    _linklist *list = linklist_new();
    linklist_flags(list, LINKLIST_FLAG_DATA);
    for (long i = 0; i < n; i++)
        if (av[i].a_type == ATOM_SYM)
            linklist_append(list, av[i].a_w.w_sym);
    return list;
}

void replace_list(_linklist **field, _linklist *list)
{
    if (!list)
        return;
    if (*field)
        object_free(*field);
    *field = list;
}

/* Style conflicts of one paste: style name -> the incoming style dictionary. */
std::unordered_map<symbol *, _dictionary *> *s_conflicts;

/* Frees the record at index of the array under key, when the array still
 * holds it there (a box may have changed the array while it was made). The
 * slot is overwritten in place: the array's own release would search it
 * whole for another hold of the record, on every box. */
void give_up_record(_dictionary *pd, symbol *key, long index, object *record)
{
    object *array = nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatomarray(pd, key, &array) != VEK_ERR_NONE || !array ||
        atomarray_getatoms((_atomarray *)array, &ac, &av) != VEK_ERR_NONE || index >= ac ||
        av[index].a_type != ATOM_OBJ || av[index].a_w.w_obj != record)
        return;
    atom_setlong(av + index, 0);
    object_free(record);
}

/* A cord of the document: its record, or, for a record holding nothing but
 * plain ends, the ends alone (the record then already given up). */
struct linerecord {
    long index;
    object *wrapper, *record;
    atom ends[4]; /* source box and outlet, destination box and inlet */
};

/* The cords to make: the records held, in document order, and for the
 * loader's own document the length of the array, any other place of which
 * may hold a record the loader left as text. */
struct cordlist {
    std::vector<linerecord> held;
    long length = 0;
};

/* The "patchline" record of a cord's element, or null. */
object *patchline_of(object *wrapper)
{
    object *record = nullptr;
    if (!wrapper || dictionary_getdictionary((_dictionary *)wrapper, VEK_SYM("patchline"), &record) != VEK_ERR_NONE)
        return nullptr;
    return record;
}

/* A box end read as an id of the compact form (jbox_idkey) keeps the key,
 * not a symbol, in an object atom: no other end of a kept pair is one. */
void set_keyend(atom *end, t_ptr_uint key)
{
    end->a_type = ATOM_OBJ;
    end->a_w.w_obj = (object *)key;
}

/* The two plain atoms of an end, as a cord reads them: a string stands for
 * the symbol of its text, which a box end of the compact form needs not. */
bool plain_end(_dictionary *record, const char *key, atom *end)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms_ext(record, gensym(key), 0, &n, &av) != VEK_ERR_NONE || n != 2)
        return false;
    atom got[2] = {av[0], av[1]};
    for (int i = 0; i < 2; i++) {
        if (got[i].a_type != ATOM_OBJ)
            continue;
        object *o = got[i].a_w.w_obj;
        if (!object_valid(o) || object_classname(o) != VEK_SYM("string"))
            return false;
        const char *text = string_getptr((_string *)o);
        t_ptr_uint id = i == 0 ? jbox_idkey_text(text ? text : "") : 0;
        if (id & 1)
            set_keyend(got + i, id);
        else
            atom_setsym(got + i, id ? (symbol *)id : gensym(text ? text : ""));
    }
    end[0] = got[0], end[1] = got[1];
    return true;
}

/* A box end kept as a key becomes the box it names when the patcher has it
 * under that id and no rename is noted (what the cord would find by the
 * symbol), else the symbol. */
void resolve_keyend(_jpatcher *x, atom *end)
{
    if (end->a_type != ATOM_OBJ)
        return;
    t_ptr_uint id = (t_ptr_uint)end->a_w.w_obj;
    if (!x->p_pastestate || !hashtab_getsize((_hashtab *)x->p_pastestate))
        if (_jbox *b = jpatcher_getboxfromidkey(x, id)) {
            atom_setobj(end, b);
            return;
        }
    atom_setsym(end, jbox_idsym(id));
}

void make_line(_jpatcher *x, object *record)
{
    atom av[2];
    atom_setobj(av, x);
    atom_setobj(av + 1, record);
    object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatchline"), 2, av);
}

/* The cords of a patcher dictionary in document order. Compacting (the
 * loader's own document only), a record of just its two ends keeps the
 * ends and is freed at once. */
cordlist collect_lines(_dictionary *pd, bool compact)
{
    cordlist cords;
    std::vector<linerecord> &records = cords.held;
    long n = 0;
    atom *lines = nullptr;
    if (dictionary_getatoms(pd, VEK_SYM("lines"), &n, &lines) != VEK_ERR_NONE)
        return cords;
    cords.length = compact ? std::max(n, jpatcher_load_recordplaces(pd, VEK_SYM("lines"))) : 0;
    records.reserve((size_t)std::count_if(lines, lines + n, [](const atom &a) { return atomisdictionary(&a); }));
    for (long i = 0; i < n; i++) {
        object *record = atomisdictionary(lines + i) ? patchline_of(lines[i].a_w.w_obj) : nullptr;
        if (!record)
            continue;
        linerecord line{i, lines[i].a_w.w_obj, record, {}};
        _dictionary *d = (_dictionary *)record;
        if (compact && dictionary_getentrycount(d) == 2 && plain_end(d, "source", line.ends) &&
            plain_end(d, "destination", line.ends + 2)) {
            atom_setlong(lines + i, 0); /* the array is the dictionary's own */
            object_free(line.wrapper);
            line.wrapper = line.record = nullptr;
        }
        records.push_back(line);
    }
    return cords;
}

/* A paste's report of its progress to its caller: every kPasteReportEvery
 * boxes and cords made, the count made of all there are; the caller's
 * non-zero answer stops the paste. */
const long kPasteReportEvery = 64;

struct paste_progress {
    jpatcher_pasteprogress_fn fn = nullptr;
    void *ctx = nullptr;
    long done = 0, total = 0;
    bool stopped = false;
    bool made_one()
    {
        if (fn && !stopped && ++done % kPasteReportEvery == 0)
            stopped = fn(ctx, done, total) != 0;
        return !stopped;
    }
};

/* A cord from its ends alone, through a record of them made for it. */
void make_endsline(_jpatcher *x, const atom *ends)
{
    atom e[4] = {ends[0], ends[1], ends[2], ends[3]};
    resolve_keyend(x, e);
    resolve_keyend(x, e + 2);
    _dictionary *d = dictionary_new();
    /* by reference: a box end is the patcher's */
    dictionary_appendatoms_flags(d, VEK_SYM("source"), 2, e, DICTIONARY_FLAG_REFERENCE);
    dictionary_appendatoms_flags(d, VEK_SYM("destination"), 2, e + 2, DICTIONARY_FLAG_REFERENCE);
    make_line(x, (object *)d);
    object_free(d);
}

/* The cords, each from its record, or from a record of its ends made for
 * it, or from the record the loader parses for it then (one of just its
 * two ends taken as the ends alone). */
void make_lines(_jpatcher *x, _dictionary *pd, const cordlist &cords, bool consume, paste_progress &progress)
{
    const std::vector<linerecord> &held = cords.held;
    size_t next = 0;
    for (long i = 0; (i < cords.length || next < held.size()) && progress.made_one(); i++) {
        if (next == held.size() || held[next].index != i) {
            object *wrapper = i < cords.length ? (object *)jpatcher_load_takerecord(pd, VEK_SYM("lines"), i) : nullptr;
            if (object *record = patchline_of(wrapper)) {
                _dictionary *d = (_dictionary *)record;
                atom ends[4];
                if (dictionary_getentrycount(d) == 2 && plain_end(d, "source", ends) &&
                    plain_end(d, "destination", ends + 2))
                    make_endsline(x, ends);
                else
                    make_line(x, record);
            }
            if (wrapper)
                object_free(wrapper);
            continue;
        }
        const linerecord &line = held[next++];
        if (!line.record)
            make_endsline(x, line.ends);
        else {
            make_line(x, line.record);
            if (consume)
                give_up_record(pd, VEK_SYM("lines"), line.index, line.wrapper);
        }
    }
}

/* The patcher's arguments in place of the '#' arguments of every entry of
 * a copy of its "parameters" (an abstraction's parameter names). */
void replace_poundargs(_jpatcher *x, _dictionary *params)
{
    long argc = 0, nkeys = 0;
    atom *argv = nullptr;
    symbol **keys = nullptr;
    if (!params || !object_attr_get(x, VEK_SYM("arguments")) ||
        object_attr_getvalueof(x, VEK_SYM("arguments"), &argc, &argv) != VEK_ERR_NONE)
        return;
    if (argc > 0 && dictionary_getkeys_ordered(params, &nkeys, &keys) == VEK_ERR_NONE) {
        for (long i = 0; i < nkeys; i++) {
            long oc = 0;
            atom *ov = nullptr;
            if (dictionary_replaceargs(params, keys[i], argc, argv, '#', 0, &oc, &ov))
                sysmem_freeptr(ov);
        }
        dictionary_freekeys(params, nkeys, keys);
    }
    sysmem_freeptr(argv);
}

} // namespace

VEK_BEGIN_C

_dictionary *jpatcher_fallback_version(void)
{
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, VEK_SYM("major"), 5);
    dictionary_appendlong(d, VEK_SYM("minor"), 0);
    dictionary_appendlong(d, VEK_SYM("revision"), 0);
    dictionary_appendsym(d, VEK_SYM("architecture"), VEK_SYM("x86"));
    return d;
}

long jpatcher_dictionary_version(void)
{
    void *bound = VEK_SYM("#PD")->thing;
    if (object_valid(bound))
        if (_dictionary *version = subdict((_dictionary *)bound, "appversion")) {
            t_atom_long major = 0;
            if (dictionary_getlong(version, VEK_SYM("major"), &major) == VEK_ERR_NONE)
                return (long)major;
        }
    return (vekversion() >> 8) & 0xF;
}

long jpatcher_dictionary_modernui(_dictionary *d)
{
    if (!d) {
        void *bound = VEK_SYM("#PD")->thing;
        if (!object_valid(bound))
            return 1;
        d = (_dictionary *)bound;
    }
    _dictionary *version = subdict(d, "appversion");
    return version && get_long(version, "modernui", 0) ? 1 : 0;
}

void jpatcher_filename(_jpatcher *x, const char *name, long path)
{
    if (!patcher_is(x) || !name)
        return;
    char stripped[VEK_FILENAME_MAX];
    std::strncpy(stripped, name, sizeof stripped - 1);
    stripped[sizeof stripped - 1] = 0;
    t_fourcc type = jpatcher_filetype(x);
    fileformat_stripsuffix(stripped, &type, 1);
    x->p_path = (short)path;
    if (x->p_importing) {
        char plain[VEK_FILENAME_MAX];
        std::strncpy(plain, name, sizeof plain - 1);
        plain[sizeof plain - 1] = 0;
        fileformat_stripsuffix(plain, nullptr, 0);
        x->p_name = gensym(plain);
        x->p_oldformatfilename = gensym(name);
    } else {
        x->p_name = gensym(stripped);
        x->p_filename = gensym(name);
    }
    jpatcher_patchernotify(x, VEK_SYM("filepath"));
    jpatcher_patchernotify(x, VEK_SYM("title"));
}

long jpatcher_definestylesfromdictionary(_jpatcher *x, _dictionary *pd, long *conflicts)
{
    if (conflicts)
        *conflicts = 0;
    long n = 0;
    atom *av = nullptr;
    if (!interface_style_installed() || dictionary_getatoms(pd, VEK_SYM("styles"), &n, &av) != VEK_ERR_NONE)
        return 0;
    for (long i = 0; i < n; i++) {
        if (!atomisdictionary(av + i))
            continue;
        _dictionary *style = (_dictionary *)av[i].a_w.w_obj;
        long conflict = 0;
        interface_style_mergetopatcher(x, style, &conflict);
        symbol *name = get_sym(style, "name");
        if (conflict && name) {
            if (!s_conflicts)
                s_conflicts = new std::unordered_map<symbol *, _dictionary *>;
            (*s_conflicts)[name] = style;
            if (conflicts)
                *conflicts = 1;
        }
    }
    return 0;
}

void *newobject_fromdictionary(_jpatcher *x, _dictionary *d)
{
    atom a, result;
    atom_setobj(&a, d);
    atom_setobj(&result, nullptr);
    if (object_method_typed(x, VEK_SYM("newobject"), 1, &a, &result) != VEK_ERR_NONE)
        return nullptr;
    return atom_getobj(&result);
}

t_vek_err jpatcher_pastefromdictionary(_jpatcher *x, _dictionary *d)
{
    return jpatcher_pastefromdictionary_progress(x, d, nullptr, nullptr);
}

t_vek_err jpatcher_pastefromdictionary_progress(_jpatcher *x, _dictionary *d, jpatcher_pasteprogress_fn fn, void *ctx)
{
    if (!patcher_is(x) || !d)
        return VEK_ERR_GENERIC;
    symbol *PD = VEK_SYM("#PD");
    void *savedPD = PD->thing;
    eventcontext *ec = x->p_path > 0 ? eventcontext_begin(EVENTCONTEXT_COLLECTIVE, 0, 0, x) : nullptr;
    _dictionary *pd = subdict(d, "patcher");
    if (!pd)
        pd = d;
    /* the ids a paste renames, one a box: a table of as many slots keeps
     * each lookup short however large the paste */
    bool madenames = !x->p_pastestate;
    if (madenames) {
        long records = 0;
        atom *listed = nullptr;
        if (dictionary_getatoms(pd, VEK_SYM("boxes"), &records, &listed) != VEK_ERR_NONE)
            records = 0;
        records = std::max(records, jpatcher_load_recordplaces(pd, VEK_SYM("boxes")));
        x->p_pastestate = hashtab_new(std::max<long>(HASHTAB_DEFAULT_SLOTS, std::min<long>(records, 1L << 22)));
    }
    PD->thing = pd;
    /* the loader's own document: each record goes once its box or cord stands */
    bool consume = jpatcher_load_ownsdocument(pd);
    if (!has(pd, "appversion"))
        dictionary_appenddictionary(pd, VEK_SYM("appversion"), (object *)jpatcher_fallback_version());

    long conflicts = 0;
    auto *outerconflicts = s_conflicts;
    s_conflicts = nullptr;
    jpatcher_definestylesfromdictionary(x, pd, &conflicts);

    if (_dictionary *params = subdict(pd, "parameters")) {
        void *hub = jpatcher_get_hubholder(x) == x ? interface_parameter_get_hub_for_patcher((object *)x, 1) : nullptr;
        if (object_valid(hub)) {
            _dictionary *copy = (_dictionary *)object_clone(params);
            replace_poundargs(x, copy);
            object_method(hub, VEK_SYM("restorefromdictionary"), copy);
            if (copy)
                object_free(copy);
        }
    }

    /* the loader's cords wait in their compact form, or as text, while the boxes are made */
    cordlist lines;
    if (consume)
        lines = collect_lines(pd, true);
    paste_progress progress;
    progress.fn = fn, progress.ctx = ctx;
    long n = 0, cords = 0;
    atom *boxes = nullptr, *records = nullptr;
    bool haveboxes = dictionary_getatoms(pd, VEK_SYM("boxes"), &n, &boxes) == VEK_ERR_NONE;
    if (dictionary_getatoms(pd, VEK_SYM("lines"), &cords, &records) != VEK_ERR_NONE)
        cords = 0;
    progress.total = (haveboxes ? n : 0) + std::max(cords, lines.length);
    if (haveboxes) {
        /* the array can change under a box that pastes into this patcher: hold the records */
        std::vector<std::pair<long, object *>> records;
        for (long i = 0; i < n; i++)
            if (atomisdictionary(boxes + i))
                records.push_back({i, boxes[i].a_w.w_obj});
        /* the loader's own document may hold the others as text */
        long length = consume ? std::max(n, jpatcher_load_recordplaces(pd, VEK_SYM("boxes"))) : 0;
        size_t next = 0;
        for (long i = 0; (i < length || next < records.size()) && progress.made_one(); i++) {
            object *held = next < records.size() && records[next].first == i ? records[next++].second : nullptr;
            object *unread = held || i >= length ? nullptr
                                                 : (object *)jpatcher_load_takerecord(pd, VEK_SYM("boxes"), i);
            if (!held && !unread)
                continue;
            void *o = newobject_fromdictionary(x, (_dictionary *)(held ? held : unread));
            if (conflicts && s_conflicts && jbox_is(o)) {
                symbol *style = object_attr_getsym(o, VEK_SYM("style"));
                auto it = style ? s_conflicts->find(style) : s_conflicts->end();
                if (it != s_conflicts->end())
                    interface_style_applydifferences(x, o, style, it->second);
            }
            if (unread)
                object_free(unread);
            else if (consume)
                give_up_record(pd, VEK_SYM("boxes"), i, held);
        }
    }
    delete s_conflicts;
    s_conflicts = outerconflicts;

    if (!consume && !progress.stopped)
        lines = collect_lines(pd, false);
    make_lines(x, pd, lines, consume, progress);
    if (!progress.stopped)
        jboxgroup_restorefromdictionary(x, pd);
    /* the parameter map of a top-level patcher, once its parameters stand */
    if (subdict(pd, "parameter_map") && !jpatcher_get_parentpatcher(x))
        if (void *hub = interface_parameter_get_hub_for_patcher((object *)x, 1))
            object_method(hub, VEK_SYM("restoremapfromdictionary"), pd);

    if (madenames) {
        object_free((object *)x->p_pastestate);
        x->p_pastestate = nullptr;
    }
    PD->thing = savedPD;
    if (ec)
        eventcontext_end(ec);
    return progress.stopped ? VEK_ERR_GENERIC : VEK_ERR_NONE;
}

t_vek_err jpatcher_fromdictionary(_jpatcher *x, _dictionary *d)
{
    if (!patcher_is(x) || !d)
        return VEK_ERR_GENERIC;
    object *box = nullptr;
    bool storedbox = false;
    if (dictionary_getobject(d, VEK_SYM("###box###"), &box) == VEK_ERR_NONE && object_valid(box)) {
        object_obex_storeflags(x, VEK_SYM("###box###"), box, OBEX_STORE_REFERENCE);
        storedbox = true;
    }
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("arguments"), &n, &av) == VEK_ERR_NONE) {
        object_addattr(x, attribute_new("arguments", VEK_SYM("atom"), 0, nullptr, nullptr));
        object_attr_setvalueof(x, VEK_SYM("arguments"), n, av);
        object_attr_setinvisible(x, VEK_SYM("arguments"), 1);
    }
    x->p_fileversion = get_long(d, "fileversion", 0);
    symbol *ns = get_sym(d, "classnamespace");
    x->p_classnamespace = ns && ns != VEK_SYM("") ? ns : VEK_SYM("box");
    read(x, d, "rect");
    read(x, d, "defrect");
    read(x, d, "openrect");
    read_present(x, d, "bgcolor", "locked_bgcolor");
    read_present(x, d, "editing_bgcolor", "editing_bgcolor");
    read(x, d, "default_fontname", "fontname");
    read(x, d, "default_fontface", "fontface");
    /* with no font layer the old unit cannot be converted and stands as read */
    read(x, d, "default_fontsize", "fontsize");
    for (const char *key : {"subpatcher_template", "bglocked", "boxanimatetime", "openinpresentation",
                            "globalpatchername", "tallnewobj"})
        read(x, d, key);
    if (symbol *toolbar = get_sym(d, "toolbarid"))
        x->p_toolbarid = toolbar;
    x->p_gridonopen = get_long(d, "gridonopen", 0) == 2;
    x->p_gridsnaponopen = get_long(d, "gridsnaponopen", 0) == 2;
    for (const char *key : {"objectsnaponopen", "statusbarvisible", "toolbarvisible", "lefttoolbarpinned",
                            "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned",
                            "toolbars_unpinned_last_save", "enablehscroll", "enablevscroll", "defaultfocusbox"})
        read(x, d, key);
    t_atom_long imprint = get_long(d, "imprint", 0);
    for (const char *key : {"devicewidth", "workspacedisabled", "helpsidebarclosed", "description", "digest", "tags",
                            "assistshowspatchername", "isolateaudio", "integercoordinates"})
        read(x, d, key);
    read_char(d, "showrootpatcherontab", &x->p_showrootpatcherontab);
    read_present(x, d, "showontab", "showontab");
    read_char(d, "enabletransparentbgwithtitlebar", &x->p_enabletransparentbgwithtitlebar);
    if (symbol *style = get_sym(d, "style"))
        x->p_stylename = style;
    interface_jpatcher_stylecolors_fromdictionary(x, d);
    if (dictionary_getatoms(d, VEK_SYM("gridsize"), &n, &av) == VEK_ERR_NONE && n == 2) {
        double g[2] = {atom_getfloat(av), atom_getfloat(av + 1)};
        object_attr_setdouble_array(x, VEK_SYM("gridsize"), 2, g);
    }
    if (symbol *name = get_sym(d, "name"))
        x->p_name = name;
    read_present(x, d, "title", "title");
    read_present(x, d, "noedit", "noedit");
    jpatcher_restoredependencies(x, d);
    if (x->p_openrect[0] != 0 && x->p_openrect[1] != 0)
        x->p_rect[0] = x->p_openrect[0], x->p_rect[1] = x->p_openrect[1];
    if (x->p_openrect[2] != 0 && x->p_openrect[3] != 0)
        x->p_rect[2] = x->p_openrect[2], x->p_rect[3] = x->p_openrect[3];
    if (subdict(d, "undo")) /* the controller reads the "undo" entry of the dictionary */
        if (object_valid(x->p_controller) && zgetfn(x->p_controller, VEK_SYM("restoreundofromdictionary")))
            object_method(x->p_controller, VEK_SYM("restoreundofromdictionary"), d);
    if (void *view = jpatcher_getfirstview(x)) {
        _rect r = {x->p_rect[0], x->p_rect[1], x->p_rect[2], x->p_rect[3]};
        object_attr_set_rect(view, VEK_SYM("rect"), &r);
    }

    symbol *file = get_sym(d, "filename");
    void *stored = nullptr;
    if (!file && object_obex_lookup(x, VEK_SYM("filename"), &stored) == VEK_ERR_NONE)
        file = (symbol *)stored;
    t_atom_long vol = 0;
    bool hasvol = dictionary_getlong(d, VEK_SYM("vol"), &vol) == VEK_ERR_NONE;
    if (!hasvol) {
        t_atom_long v = 0;
        if (object_obex_lookuplong(x, VEK_SYM("vol"), &v) == VEK_ERR_NONE)
            vol = v, hasvol = true;
    }
    if (file && file != VEK_SYM("") && vol)
        jpatcher_filename(x, file->name, (long)vol);
    else if (hasvol)
        x->p_path = (short)vol;

    if (_dictionary *info = subdict(d, "snippetinfo")) {
        if (x->p_snippetinfo)
            object_free(x->p_snippetinfo);
        x->p_snippetinfo = (_dictionary *)object_clone(info);
    }
    replace_list(&x->p_toolbarinclude, symbol_list(d, "toolbaradditions"));
    replace_list(&x->p_toolbarexclude, symbol_list(d, "toolbarexclusions"));
    if (object_process_saved_attr_attributes(x, d))
        vekcore_object_dynamiccolor_postprocess((object *)x, d);
    jpatcher_pastefromdictionary(x, d);
    (void)imprint; /* the editing layer's defaults transaction is not part of a headless patcher */
    if (storedbox)
        object_obex_chuck(x, VEK_SYM("###box###"));
    x->p_fileversion = 1;
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_pastefrompatcher(_jpatcher *x, _jpatcher *other)
{
    if (!patcher_is(x) || !patcher_is(other))
        return VEK_ERR_GENERIC;
    _dictionary *d = dictionary_new();
    jpatcher_appendboxesandlines(other, d);
    jpatcher_pastefromdictionary(x, d);
    object_free(d);
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_pastefrombinbuf(_jpatcher *x, binbuf *b, long flag)
{
    if (!patcher_is(x) || !b)
        return VEK_ERR_GENERIC;
    short savedpath = path_getdefault();
    path_setdefault((short)x->p_path, 0);
    symbol *patcher = VEK_SYM("patcher"), *P = VEK_SYM("#P"), *PO = VEK_SYM("#PO");
    void *savedpatcher = patcher->thing, *savedP = P->thing, *savedPO = PO->thing;
    patcher->thing = x;
    P->thing = x;
    if (flag)
        PO->thing = x;
    atom args[10];
    for (int i = 0; i < 10; i++) {
        char text[3] = {'#', (char)('0' + i), 0};
        atom_setsym(args + i, gensym(text));
    }
    binbuf_make(b, 10, args, 0);
    patcher->thing = savedpatcher;
    P->thing = savedP;
    if (flag)
        PO->thing = savedPO;
    path_setdefault(savedpath, 0);
    return VEK_ERR_NONE;
}

void jpatcher_unfreeze(_jpatcher *)
{
    /* frozen devices come from collectives, which this build does not open */
}

VEK_END_C

void jpatcher_load_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_fromdictionary, "fromdictionary", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_pastefromdictionary, "pastefromdictionary", ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_pastefrompatcher, "pastefrompatcher", ATOM_CANT, 0);
}
