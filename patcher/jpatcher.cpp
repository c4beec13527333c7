/* The patcher object: construction, teardown, identity and the upward walks.
 *
 * A patcher binds itself to "#P" while it is built so that the objects made
 * inside it find it, and puts the previous binding back when construction
 * completes (legacy construction completes later, at "pop"). Teardown sets
 * the freeing-contents flag around freeing boxes and cords, so unlinking
 * them neither notifies nor touches the lists being freed. Patcher ids are
 * "pat-N" from a process-wide counter and are never reused. */
#include "kernel/appinterfaces.h"
#include "kernel/files/fileusage.h"
#include "kernel/files/loader.h"
#include "patcher/patcher_private.h"
#include "patcher/jpatcher_files.h"
#include "patcher/jpatcher_dependencies.h"
#include "patcher/jpatcher_tabs.h"

#include <cstdio>
#include <cstring>

namespace {

vekclass *s_class;
_hashtab *s_ids;                 /* patcher id -> patcher, not owned */
_hashtab *s_globalnames;         /* global patcher name -> patcher, not owned */
long s_nextnumber = 1;
long s_dontshowsubpatchers;
long s_instances;
long s_veksendcontext;
_jpatcher *s_lastcompleted;


void *lookup_obex(void *o, symbol *key)
{
    void *v = nullptr;
    return object_obex_lookup(o, key, &v) == VEK_ERR_NONE ? v : nullptr;
}

bool has_obex(void *o, symbol *key)
{
    void *v = nullptr;
    return object_obex_lookup(o, key, &v) == VEK_ERR_NONE;
}

bool classname_is(void *o, const char *name)
{
    return object_valid(o) && object_classname(o) == gensym(name);
}

/* The defaults of the field table (construction step 10). */
void initdefaults(_jpatcher *x)
{
    static const double lineparams[12] = {0, 0.3, 1, 0.9, 0.4, 0.6, 1, 0.9, 0.4, 0.3, 3, 0.5};
    static const double drawparams[7] = {8, 0, 8, 0, 0, 1, 0};
    x->p_rect[0] = 0, x->p_rect[1] = 0, x->p_rect[2] = 640, x->p_rect[3] = 480;
    x->p_title = x->p_name = x->p_filename = VEK_SYM("");
    x->p_nextboxnum = 1;
    x->p_locked = 1;
    x->p_cansave = 1;
    x->p_gridsize[0] = x->p_gridsize[1] = 15;
    x->p_boxscale = x->p_fontscale = 1;
    x->p_inlettargetwidth = 7;
    x->p_inletscaleratio = 0.85;
    x->p_inletheight = 3;
    std::memcpy(x->p_drawparams, drawparams, sizeof drawparams);
    x->p_boxbordercolor = {146 / 255., 146 / 255., 146 / 255., 1};
    x->p_boxfillcolor = {1, 1, 1, 0};
    x->p_boxanimatetime = 200;
    x->p_enablehscroll = x->p_enablevscroll = 1;
    x->p_toolbarvisible = 1;
    x->p_toolbarid = patcher_target_runtime() ? VEK_SYM("") : VEK_SYM("patchereditor");
    x->p_fontname = VEK_SYM("Arial");
    x->p_fontsize = 12;
    x->p_globalpatchername = x->p_defaultfocusbox = x->p_oldformatfilename = VEK_SYM("");
    x->p_save_frozen_text = 1;
    x->p_inletinset = 6;
    x->p_fileversion = 1;
    x->p_zoomfactor = 1;
    x->p_showrootpatcherontab = 1;
    x->p_statusbarvisible = 2;
    x->p_linedrawflag = 1;
    std::memcpy(x->p_linedrawvalues, lineparams, sizeof lineparams);
    x->p_description = x->p_digest = x->p_tags = x->p_stylename = x->p_subpatcher_template = VEK_SYM("");
    x->p_objectsnaponopen = 1;
    x->p_boxidprefix = VEK_SYM("");
    if (_jpatcher *parent = patcher_is(x->p_creationparent) ? (_jpatcher *)x->p_creationparent : nullptr)
        x->p_boxidprefix = parent->p_boxidprefix;
    static const char *const colors[] = {"locked_bgcolor", "editing_bgcolor", "locked_iocolor", "unlocked_iocolor",
                                         "default_plcolor", "default_sigplcolor", "default_matrixplcolor"};
    _jrgba *fields[] = {&x->p_locked_bgcolor, &x->p_editing_bgcolor, &x->p_locked_iocolor, &x->p_unlocked_iocolor,
                        &x->p_default_plcolor, &x->p_default_sigplcolor, &x->p_default_matrixplcolor};
    for (int i = 0; i < 7; i++)
        jpatcher_getdefaultcolor(x, gensym(colors[i]), fields[i]);
    char id[32];
    std::snprintf(id, sizeof id, "pat-%ld", s_nextnumber++);
    x->p_patcherid = gensym(id);
    hashtab_storeflags(s_ids, x->p_patcherid, x, HASHTAB_FLAG_REFERENCE);
}

/* Legacy arguments: x y width height (numbers), locked, visible. */
void read_legacy(_jpatcher *x, long argc, const atom *argv, long *locked, long *visible)
{
    for (long i = 0; i < 4 && i < argc; i++)
        if (argv[i].a_type == ATOM_LONG || argv[i].a_type == ATOM_FLOAT)
            x->p_rect[i] = atom_getfloat(argv + i);
    if (argc > 4)
        *locked = atom_getlong(argv + 4);
    if (argc > 5)
        *visible = atom_getlong(argv + 5);
}

/* Construction step 19, and "pop" for a legacy patcher. */
void complete(_jpatcher *x)
{
    symbol *P = VEK_SYM("#P"), *B = VEK_SYM("#B");
    P->thing = x->p_creationparent;
    B->thing = x->p_creationbox;
    x->p_creationparent = x->p_creationbox = nullptr;
    x->p_importing = 0;
    x->p_legacyfont->id = -1;
    loadbang_queueobject(x);
    s_lastcompleted = x;
}

void quit_freenames(void *)
{
    if (s_globalnames) {
        object_unregister(s_globalnames);
        hashtab_chuck(s_globalnames);
        s_globalnames = nullptr;
    }
}

} // namespace

/* ---- helpers shared by the patcher sources ---- */

long patcher_target_runtime() { return vek_target_flags_get() & VEK_TARGET_RUNTIME_ANY; }

bool patcher_is(void *o) { return s_class && object_valid(o) && object_class(o) == s_class; }

VEK_BEGIN_C

/* ---- construction ---- */

VEK_END_C

namespace {

/* Whether a list of symbols (null: none) holds the symbol. */
bool list_holds(_linklist *list, symbol *s)
{
    auto same = [](void *item, void *arg) -> long { return item == arg; };
    return list && s && linklist_findfirst(list, nullptr, same, s) >= 0;
}

/* A new patcher, registered under a unique name; null when either fails. */
_jpatcher *patcher_alloc()
{
    jpatcher_initclass();
    _jpatcher *x = (_jpatcher *)object_alloc(s_class);
    if (!x)
        return nullptr;
    if (object_register(VEK_SYM("nobox"), symbol_unique(), x) != x) {
        object_free(x);
        return nullptr;
    }
    return x;
}

/* Notes the patcher and box being built around it and becomes "#P". */
void begin_creation(_jpatcher *x)
{
    symbol *P = VEK_SYM("#P"), *B = VEK_SYM("#B");
    x->p_creationparent = object_valid(P->thing) ? (object *)P->thing : nullptr;
    x->p_creationbox = object_valid(B->thing) ? (object *)B->thing : nullptr;
    x->p_legacyfont = (jpatcher_legacyfont *)sysmem_newptrclear(sizeof(jpatcher_legacyfont));
    x->p_legacyfont->name = VEK_SYM("");
    x->p_legacyfont->id = -1;
    P->thing = x;
}

/* The extension-store entries a patcher inherits: its parent's prototype,
 * else one handed to the next top-level patcher, else an empty one of its
 * own. Released once the patcher is built. */
struct inherited {
    _hashtab *proto = nullptr;
    bool own = false, took = false;
    void *taken = nullptr;
};

inherited take_prototype(_jpatcher *x)
{
    inherited in;
    symbol *nextproto = VEK_SYM("##nextobexprototype##");
    if (x->p_creationparent)
        in.proto = (_hashtab *)lookup_obex(x->p_creationparent, VEK_SYM("##obexprototype##"));
    else if (object_valid(nextproto->thing)) {
        in.taken = nextproto->thing;
        in.proto = (_hashtab *)in.taken;
        nextproto->thing = nullptr;
        in.took = true;
    }
    if (!in.proto) {
        in.proto = hashtab_new(0);
        hashtab_flags(in.proto, HASHTAB_FLAG_REFERENCE);
        in.own = true;
    }
    return in;
}

void release_prototype(const inherited &in)
{
    if (in.took)
        VEK_SYM("##nextobexprototype##")->thing = in.taken;
    if (in.own)
        hashtab_chuck(in.proto);
}

/* The loading context and the scheduler the patcher is built under: its
 * parent's, or a new one of its own for a top-level patcher. */
struct creation_scope {
    eventcontext *ec = nullptr;
    void *prevsched = nullptr;
    bool setsched = false;
};

creation_scope enter_scope(_jpatcher *x, _hashtab *proto)
{
    creation_scope scope;
    if (!eventcontext_insideclass(EVENTCONTEXT_LOADING) && !(x->p_creationparent == nullptr && g_loader_inlowload))
        scope.ec = eventcontext_begin(EVENTCONTEXT_LOADING, 0x400, 0, x);
    void *s = nullptr;
    if (x->p_creationparent) {
        s = scheduler_fromobject(x->p_creationparent);
        if (s)
            object_obex_storeflags(x, VEK_SYM("#S"), s, OBEX_STORE_REFERENCE);
    } else if ((s = scheduler_new())) {
        /* a mixer engine's plug interface is made by the host subsystem when it exists */
        object_attr_setobj(s, VEK_SYM("owner"), x);
        object_obex_store(x, VEK_SYM("#S"), s);
        scheduler_chaintoglobal(s, 1);
        void *dev = nullptr;
        hashtab_lookup(proto, VEK_SYM("##plugdevice##"), &dev);
        if (classname_is(dev, "tarnowner"))
            scheduler_is_run_by_pluginterface(s);
    }
    if (s) {
        scope.prevsched = scheduler_set(s);
        scope.setsched = true;
    }
    return scope;
}

void leave_scope(const creation_scope &scope)
{
    if (scope.setsched)
        scheduler_set(scope.prevsched);
    if (scope.ec)
        eventcontext_end(scope.ec);
}

/* The lists and tables of boxes, cords, views and names, the redraw task,
 * the controller, the defaults and the style. */
void make_parts(_jpatcher *x)
{
    x->p_boxes = linklist_new();
    x->p_lines = linklist_new();
    x->p_views = linklist_new();
    linklist_flags(x->p_views, LINKLIST_FLAG_REFERENCE);
    x->p_varnames = hashtab_new(0);
    hashtab_flags(x->p_varnames, HASHTAB_FLAG_REFERENCE);
    x->p_redrawtask = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("sysqelem"), x, (void *)jpatcher_redrawqfn);
    x->p_controller = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("jpatchercontroller"), x);
    x->p_classnamespace = VEK_SYM("box");
    initdefaults(x);
    interface_jpatcher_initstyle(x);
}

/* The inherited entries go into the patcher's store. A subpatcher passes
 * its parent's prototype on; a top-level patcher passes on only the
 * entries flagged for its subpatchers (0x200). */
void inherit_entries(_jpatcher *x, _hashtab *proto)
{
    if (hashtab_getsize(proto) <= 0)
        return;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(proto, &n, &keys);
    _hashtab *passed = nullptr;
    if (!x->p_creationparent) {
        passed = hashtab_new(0);
        hashtab_flags(passed, HASHTAB_FLAG_REFERENCE);
    }
    for (long i = 0; i < n; i++) {
        void *v = nullptr;
        long flags = 0;
        if (hashtab_lookupflags(proto, keys[i], &v, &flags) != VEK_ERR_NONE)
            continue;
        object_obex_storeflags(x, keys[i], v, flags | OBEX_STORE_REFERENCE);
        if (passed && (flags & 0x200))
            hashtab_storeflags(passed, keys[i], v, flags | OBEX_STORE_REFERENCE);
    }
    sysmem_freeptr(keys);
    if (passed)
        object_obex_store(x, VEK_SYM("##obexprototype##"), passed);
    else
        object_obex_storeflags(x, VEK_SYM("##obexprototype##"), proto, OBEX_STORE_REFERENCE);
}

/* The patcher of a device: one the host's device holds, or the first one
 * made while a device document loads. It is marked "##tvkd##" (with the
 * device's name) and takes a project made from the "project" its
 * dictionary saved, else, for a device document, one made from the
 * device itself; the patcher owns that project. */
void take_device_project(_jpatcher *x, _dictionary *d)
{
    void *dev = lookup_obex(jpatcher_get_hubholder(x), VEK_SYM("##plugdevice##"));
    bool hosted = classname_is(dev, "tarnowner") || classname_is(dev, "vft_device");
    bool document = fileutils_is_lowload_tvkd((object *)x) != 0;
    if (!hosted && !document && !fileutils_is_lowload_vektilde((object *)x))
        return;
    object_obex_storelong(x, VEK_SYM("##tvkd##"), 1);
    symbol *name = nullptr;
    if (_dictionary *info = (_dictionary *)fileutils_get_tvkd_info())
        dictionary_getsym(info, VEK_SYM("name"), &name);
    if (name && name->name[0])
        object_obex_storesym(x, VEK_SYM("##devicename##"), name);
    if (!d)
        return;
    object *inner = nullptr, *saved = nullptr;
    _dictionary *holder = dictionary_getdictionary(d, VEK_SYM("patcher"), &inner) == VEK_ERR_NONE && inner
                              ? (_dictionary *)inner
                              : d;
    object *project = nullptr;
    if (dictionary_getdictionary(holder, VEK_SYM("project"), &saved) == VEK_ERR_NONE && saved)
        project = interface_project_newfrompatcherdictionary((object *)x, (_dictionary *)saved);
    if (!project && document && name)
        project = interface_project_newfromdevicepatcher(name, (object *)x);
    if (project) {
        object_attr_setobj(x, VEK_SYM("project"), project);
        x->p_ownsproject = 1;
    }
}

/* A patcher made with a template name takes the template's settings and,
 * unless it names one of its own, keeps the name for its subpatchers. */
void apply_template(_jpatcher *x, _dictionary *d)
{
    symbol *name = nullptr;
    if (dictionary_getsym(d, VEK_SYM("newobj_subpatcher_template"), &name) != VEK_ERR_NONE || !name ||
        !name->name[0])
        return;
    vekpatcher_templates_applyattributes((object *)x, name);
    if (!x->p_subpatcher_template || x->p_subpatcher_template == VEK_SYM(""))
        x->p_subpatcher_template = name;
}

/* The boxes and settings from the dictionary, or the window of the old
 * argument form; the locked and visible states they ask for. */
void read_contents(_jpatcher *x, _dictionary *d, bool legacy, long argc, const atom *argv, long *locked,
                   long *visible)
{
    if (d) {
        if (method fromdict = zgetfn(x, VEK_SYM("fromdictionary"))) {
            g_jpatcher_loaddepth++;
            vek_set_loading_patcher(1);
            ((void *(*)(void *, _dictionary *))fromdict)(x, d);
            vek_set_loading_patcher(-1);
            g_jpatcher_loaddepth--;
        }
        apply_template(x, d);
        long n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, VEK_SYM("visible"), &n, &av) == VEK_ERR_NONE && n > 0)
            *visible = atom_getlong(av);
        if (dictionary_getatoms(d, VEK_SYM("locked"), &n, &av) == VEK_ERR_NONE && n > 0)
            *locked = atom_getlong(av);
        x->p_presentation = x->p_openinpresentation;
        x->p_oldformat = 0;
    } else if (legacy) {
        read_legacy(x, argc, argv, locked, visible);
        x->p_importing = 1;
        x->p_oldformat = 1;
        if (!x->p_creationparent)
            x->p_path = path_getdefault();
    }
}

/* A device document's attributes, from the object that defines them. */
void define_attributes(_jpatcher *x, _dictionary *d)
{
    void *definer = nullptr;
    if (object_obex_lookup(x, VEK_SYM("##attributedefiner##"), &definer) == VEK_ERR_NONE) {
        object *who = object_valid(definer) ? (object *)definer : (object *)x;
        object_method(who, VEK_SYM("defineattributes"), x, d);
    }
}

/* Opens the window when asked, unless subpatchers are kept hidden; only the
 * outermost patcher of a load may touch the workspace. */
void show_window(_jpatcher *x, bool outermost)
{
    if (s_dontshowsubpatchers || VEK_SYM("inhibit_subpatcher_vis")->thing)
        return;
    char saved = x->p_workspacedisabled;
    if (!outermost)
        x->p_workspacedisabled = 1;
    jpatcher_vis_imp(x, 1);
    x->p_workspacedisabled = saved;
}

/* The patcher hears the defaults registry's changes, and its own
 * registry's (the "defaults" entry of its extension store) when it has one. */
void attach_defaults(_jpatcher *x, bool attach)
{
    void *own = nullptr;
    object_obex_lookup(x, VEK_SYM("defaults"), &own);
    for (void *r : {interface_defaults_getinstance(), object_valid(own) ? own : nullptr}) {
        if (!r)
            continue;
        if (attach)
            object_attach_byptr(x, r);
        else
            object_detach_byptr(x, r);
    }
}

} // namespace

VEK_BEGIN_C

void *jpatcher_new(symbol *, long argc, atom *argv)
{
    _jpatcher *x = patcher_alloc();
    if (!x)
        return nullptr;
    begin_creation(x);
    _dictionary *d = nullptr;
    if (argc > 0 && argv[0].a_type == ATOM_OBJ && classname_is(argv[0].a_w.w_obj, "dictionary"))
        d = (_dictionary *)argv[0].a_w.w_obj;
    bool legacy = !d && argc > 0;
    x->p_construction = JPATCHER_CONSTRUCTING;

    /* the parts exist and the inherited entries are in place before the
     * contents are read: boxes made from the dictionary look them up */
    inherited in = take_prototype(x);
    creation_scope scope = enter_scope(x, in.proto);
    make_parts(x);
    inherit_entries(x, in.proto);
    take_device_project(x, d);
    long locked = 1, visible = 0;
    read_contents(x, d, legacy, argc, argv, &locked, &visible);
    define_attributes(x, d);
    jpatcher_set_locked(x, locked != 0);
    jpatcher_set_presentation(x, x->p_presentation);
    if (visible)
        show_window(x, scope.ec != nullptr && !x->p_creationparent);
    if (!legacy)
        complete(x);
    if (!x->p_creationparent) {
        jpatcher_init_snapshotlist(x, d);
        if (object_valid(VEK_SYM("##mixerengineinstance##")->thing))
            object_method(x, VEK_SYM("makemixerpatcherowner"));
    }

    object_attach_byptr_register(x, x, VEK_SYM("nobox"));
    attach_defaults(x, true);
    leave_scope(scope);
    x->p_construction = 0;
    s_instances++;
    release_prototype(in);
    return x;
}

void jpatcher_free(_jpatcher *x)
{
    if (!x)
        return;
    /* the free bangs went out when the patcher heard its own "willfree",
     * before its listeners heard "free"; this covers a patcher that heard
     * nothing. The freed flag goes up after them: it tells the subpatchers
     * freed below that their objects have had theirs. */
    jpatcher_freebang(x);
    loadbang_deleteobject(x);
    jpatcher_free_snapshotlist(x);
    x->p_freed = 1;
    if (object_valid(x->p_assoc))
        object_method(x->p_assoc, VEK_SYM("pclose"), x);
    if (object_valid(x->p_tabowner))
        object_free(x->p_tabowner);
    x->p_tabowner = nullptr;
    jpatcher_patchernotify(x, VEK_SYM("free"));
    if (object_valid(x->p_filewatcher))
        object_free(x->p_filewatcher);
    x->p_filewatcher = nullptr;

    linklist_chuck(x->p_views);
    x->p_views = nullptr;
    /* owners hear "errordismissed" while the boxes among them still live */
    jpatcher_clear_obtrusiveerrors(x);

    x->p_freeingcontents = 1;
    if (x->p_lines) {
        _linklist *lines = x->p_lines;
        x->p_lines = nullptr;
        while (void *line = linklist_getindex(lines, 0)) {
            linklist_chuckindex(lines, 0);
            object_free(line);
        }
        linklist_chuck(lines);
    }
    if (x->p_boxes) {
        jpatcher_boxes_changing(x);
        while (void *box = linklist_getindex(x->p_boxes, 0)) {
            linklist_chuckindex(x->p_boxes, 0);
            x->p_boxremovals++;
            object_free(box);
        }
        linklist_chuck(x->p_boxes);
        x->p_boxes = nullptr;
    }
    hashtab_chuck(x->p_varnames);
    jpatcher_boxids_free(x);
    jpatcher_boxarray_free(x);
    jpatcher_namehints_free(x);
    x->p_varnames = nullptr;
    jpatcher_lineindex_free(x);
    x->p_freeingcontents = 0;

    if (object_valid(x->p_controller))
        object_free(x->p_controller);
    x->p_controller = nullptr;
    if (object_valid(x->p_collective))
        object_release(x->p_collective);
    linklist_chuck(x->p_boxlisteners);
    if (object_valid(x->p_dspchain))
        object_method(x->p_dspchain, VEK_SYM("derefpatcher"), x);
    if (object_valid(x->p_redrawtask))
        object_free(x->p_redrawtask);
    if (object_valid(x->p_mixerownertask))
        object_free(x->p_mixerownertask);

    symbol *P = VEK_SYM("#P");
    if (P->thing == x)
        P->thing = nullptr;
    sysmem_freeptr(x->p_legacyfont);

    if (s_globalnames && x->p_globalpatchername != VEK_SYM("")) {
        void *holder = nullptr;
        if (hashtab_lookup(s_globalnames, x->p_globalpatchername, &holder) == VEK_ERR_NONE && holder == x)
            hashtab_chuckkey(s_globalnames, x->p_globalpatchername);
    }
    hashtab_chuckkey(s_ids, x->p_patcherid);

    if (x->p_pendingwindow)
        object_free(x->p_pendingwindow);
    if (x->p_obtrusiveerrors)
        object_free(x->p_obtrusiveerrors);
    linklist_chuck(x->p_newobjlog);
    jpatcher_freetabs(x);
    attach_defaults(x, false);
    if (object_valid(x->p_project)) {
        object_detach_byptr(x, x->p_project);
        if (x->p_ownsproject)
            object_free(x->p_project);
    }
    if (x->p_snippetinfo)
        object_free(x->p_snippetinfo);
    jpatcher_cleardependencies(x);
    jpatcher_cleardependencylist(x);
    s_instances--;
    if (x->p_toolbarinclude)
        object_free(x->p_toolbarinclude);
    if (x->p_toolbarexclude)
        object_free(x->p_toolbarexclude);
    if (s_lastcompleted == x)
        s_lastcompleted = nullptr;
}

void *jpatcher_preparetofree(_jpatcher *x)
{
    _jpatcher *top = jpatcher_get_toppatcher(x);
    void *hub = top ? jpatcher_gethub(top) : nullptr;
    return hub ? object_method(hub, VEK_SYM("bogusify"), x) : nullptr;
}

void jpatcher_getdefaultcolor(_jpatcher *x, symbol *attrname, _jrgba *out)
{
    if (!x || !attrname || !out)
        return;
    long ac = 0;
    atom *av = nullptr;
    char mustfree = 0;
    if (interface_defaults_attr_getvalueof(x, attrname, &ac, &av, &mustfree) == VEK_ERR_NONE && ac > 0 && av) {
        double *parts[4] = {&out->red, &out->green, &out->blue, &out->alpha};
        for (long i = 0; i < 4 && i < ac; i++)
            *parts[i] = atom_getfloat(av + i);
    }
    if (mustfree)
        sysmem_freeptr(av);
}

/* ---- identity and walks ---- */

symbol *jpatcher_get_patcherid(_jpatcher *x) { return patcher_is(x) ? x->p_patcherid : nullptr; }

_jpatcher *jpatcher_getbyid(symbol *id)
{
    void *p = nullptr;
    return s_ids && id && hashtab_lookup(s_ids, id, &p) == VEK_ERR_NONE ? (_jpatcher *)p : nullptr;
}

long jpatcher_is_patcher(void *o) { return object_valid(o) && object_classname(o) == VEK_SYM("jpatcher") ? 1 : 0; }

_jpatcher *jpatcher_get_parentpatcher(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    if (x->p_box)
        return x->p_box->b_patcher;
    if (object_valid(x->p_assoc)) {
        void *parent = nullptr;
        if (method m = zgetfn(x->p_assoc, VEK_SYM("parentpatcher")))
            ((void *(*)(void *, void **))m)(x->p_assoc, &parent);
        return patcher_is(parent) ? (_jpatcher *)parent : nullptr;
    }
    return patcher_is(x->p_creationparent) ? (_jpatcher *)x->p_creationparent : nullptr;
}

/* Walks up the parents stop after this many: a damaged document can leave
 * a patcher among its own ancestors. */
constexpr long kParentWalkMax = 4096;

_jpatcher *jpatcher_get_toppatcher(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    long n = 0;
    for (_jpatcher *p = jpatcher_get_parentpatcher(x); p && p != x && n < kParentWalkMax;
         p = jpatcher_get_parentpatcher(p), n++)
        x = p;
    return x;
}

_jpatcher *jpatcher_get_hubholder(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    symbol *key = VEK_SYM("##plugdevice##");
    _jpatcher *p = x;
    long n = 0;
    while (!has_obex(p, key)) {
        _jpatcher *up = jpatcher_get_parentpatcher(p);
        if (!up || ++n > kParentWalkMax)
            return p;
        p = up;
    }
    void *dev = lookup_obex(p, key);
    for (_jpatcher *up = jpatcher_get_parentpatcher(p);
         up && has_obex(up, key) && lookup_obex(up, key) == dev && ++n <= kParentWalkMax;
         up = jpatcher_get_parentpatcher(up))
        p = up;
    return p;
}

void *jpatcher_getdspchain(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    if (x->p_dspchain)
        return x->p_dspchain;
    if (x->p_box)
        return jpatcher_getdspchain(x->p_box->b_patcher);
    if (VEK_SYM("__poly~__")->thing || VEK_SYM("__pfft~__")->thing)
        return nullptr;
    if (object_valid(x->p_assoc) && object_attr_getlong(x->p_assoc, VEK_SYM("ownsdspchain")))
        return nullptr;
    return jpatcher_getdspchain(jpatcher_get_parentpatcher(x));
}

void *jpatcher_get_box_loadsafe(_jpatcher *x)
{
    if (!patcher_is(x))
        return nullptr;
    if (x->p_box)
        return x->p_box;
    if (void *b = lookup_obex(x, VEK_SYM("###box###")))
        return b;
    if (x->p_creationparent && object_valid(x->p_creationbox))
        return x->p_creationbox;
    return nullptr;
}

_patcherview *jpatcher_getfirstview(_jpatcher *x)
{
    return patcher_is(x) ? (_patcherview *)linklist_getindex(x->p_views, 0) : nullptr;
}

void jpatcher_getassoc(_jpatcher *x, void **assoc)
{
    if (assoc)
        *assoc = patcher_is(x) ? x->p_assoc : nullptr;
}

void jpatcher_setassoc(_jpatcher *x, void *assoc)
{
    if (patcher_is(x))
        x->p_assoc = (object *)assoc;
}

long jpatcher_get_dontshowsubpatcher(void) { return s_dontshowsubpatchers; }
void jpatcher_set_dontshowsubpatcher(void *, long flag) { s_dontshowsubpatchers = flag != 0; }
long jpatcher_inc_veksendcontext(void) { return ++s_veksendcontext; }
long jpatcher_instancecount(void) { return s_instances; }

/* ---- host tests ---- */

long jpatcher_is_in_tarn(_jpatcher *x)
{
    void *dev = lookup_obex(jpatcher_get_hubholder(x), VEK_SYM("##plugdevice##"));
    return classname_is(dev, "tarnowner") || classname_is(dev, "vft_device") ? 1 : 0;
}

long jpatcher_is_in_vektilde(_jpatcher *x)
{
    return classname_is(lookup_obex(jpatcher_get_hubholder(x), VEK_SYM("##plugdevice##")), "vektilde_plugdevice") ? 1 : 0;
}

long jpatcher_holdstvkd(_jpatcher *x)
{
    return patcher_is(x) && x->p_project && has_obex(x, VEK_SYM("##tvkd##")) ? 1 : 0;
}

/* ---- the toolbar commands the user added and removed ---- */

long jpatcher_toolbarcommand_added(_jpatcher *x, symbol *command) { return patcher_is(x) && list_holds(x->p_toolbarinclude, command); }
long jpatcher_toolbarcommand_removed(_jpatcher *x, symbol *command) { return patcher_is(x) && list_holds(x->p_toolbarexclude, command); }

/* The user's change to one toolbar item: an earlier change the other way is
 * undone, else the item joins the list of this direction (made on first
 * need). The lists are saved with the patcher. */
namespace {
void toolbar_change(_linklist **undo, _linklist **list, symbol *item)
{
    if (!item)
        return;
    if (list_holds(*undo, item)) {
        linklist_chuckobject(*undo, item);
        return;
    }
    if (list_holds(*list, item))
        return;
    if (!*list) {
        *list = linklist_new();
        linklist_flags(*list, LINKLIST_FLAG_DATA);
    }
    linklist_append(*list, item);
}
} // namespace

void jpatcher_excludetoolbaritem(_jpatcher *x, symbol *item)
{
    if (patcher_is(x))
        toolbar_change(&x->p_toolbarinclude, &x->p_toolbarexclude, item);
}

void jpatcher_includetoolbaritem(_jpatcher *x, symbol *item)
{
    if (patcher_is(x))
        toolbar_change(&x->p_toolbarexclude, &x->p_toolbarinclude, item);
}

long jpatcher_is_oru_patcher(_jpatcher *x) { return patcher_is(x) && classname_is(x->p_assoc, "oru.patcher"); }
long jpatcher_is_zepo_patcher(_jpatcher *x) { return patcher_is(x) && classname_is(x->p_assoc, "zepopatcher"); }

long jpatcher_is_inside_zepo_patcher(_jpatcher *x)
{
    for (_jpatcher *p = jpatcher_get_parentpatcher(x); p; p = jpatcher_get_parentpatcher(p))
        if (p->p_classnamespace == VEK_SYM("zepo"))
            return 1;
    return 0;
}

long jpatcher_is_box_namespace(_jpatcher *x)
{
    if (!patcher_is(x))
        return 1;
    symbol *ns = x->p_classnamespace;
    return !ns || ns == VEK_SYM("") || ns == VEK_SYM("box") ? 1 : 0;
}

long jpatcher_wantsquickref(_jpatcher *x)
{
    if (jpatcher_is_box_namespace(x))
        return 1;
    return object_method(x, VEK_SYM("wantsquickref")) ? 1 : 0;
}

long jpatcher_candisplayview(_jpatcher *x) { return patcher_is(x) && x->p_box && jbox_containsbpatcher(x->p_box); }

/* ---- lists and the legacy font ---- */

long jpatcher_getboxfont(_jpatcher *x, short fontid, short *size, symbol **name)
{
    /* Font ids name the faces of the old text form; the font table of the
     * style system is not part of a headless build, so every id names the
     * patcher's default font. */
    symbol *idname = patcher_is(x) ? x->p_fontname : VEK_SYM("Arial");
    if (!patcher_is(x) || x->p_legacyfont->id == -1) {
        if (name)
            *name = idname;
        return fontid;
    }
    if (size)
        *size = (short)(long)x->p_legacyfont->size;
    if (name) {
        if (x->p_legacyfont->id == 0 || x->p_legacyfont->id == -100)
            *name = idname != VEK_SYM("") ? idname : x->p_legacyfont->name;
        else
            *name = x->p_legacyfont->name;
    }
    return 0;
}

void jpatcher_swapboxlist(_jpatcher *x, _linklist *list)
{
    if (!patcher_is(x) || !list)
        return;
    jpatcher_boxes_changing(x);
    linklist_chuck(x->p_boxes);
    x->p_boxes = list;
    x->p_boxremovals++;
}

void jpatcher_swaplinelist(_jpatcher *x, _linklist *list)
{
    if (!patcher_is(x) || !list)
        return;
    linklist_chuck(x->p_lines);
    x->p_lines = list;
    jpatcher_lineindex_stale(x);
}

/* ---- the direct accessor messages ---- */

void *jpatcher_getparent(_jpatcher *, void **out)
{
    if (out)
        *out = nullptr;
    return nullptr;
}

void *jpatcher_getlocked_msg(_jpatcher *, char *out)
{
    if (out)
        *out = 0;
    return nullptr;
}

void *jpatcher_getvnewobj(_jpatcher *x, void **out)
{
    if (out)
        *out = x->p_box;
    return x->p_box;
}

void *jpatcher_getvnewobjparent(_jpatcher *x, void **out)
{
    void *p = x->p_box ? x->p_box->b_patcher : nullptr;
    if (out)
        *out = p;
    return p;
}

void *jpatcher_getname(_jpatcher *x, symbol **out)
{
    if (out)
        *out = x->p_name;
    return x->p_name;
}

void jpatcher_setname(_jpatcher *x, symbol *name)
{
    x->p_name = name ? name : VEK_SYM("");
    jpatcher_patchernotify(x, VEK_SYM("title"));
}

void jpatcher_settitle(_jpatcher *x, symbol *title)
{
    x->p_title = title ? title : VEK_SYM("");
    jpatcher_patchernotify(x, VEK_SYM("title"));
}

void *jpatcher_getcompiledflag(_jpatcher *x, char *out)
{
    if (out)
        *out = x->p_compiled;
    return (void *)(t_ptr_int)x->p_compiled;
}

void jpatcher_setcompiledflag(_jpatcher *x, long flag) { x->p_compiled = flag != 0; }

void *jpatcher_getfreed(_jpatcher *x, char *out)
{
    if (out)
        *out = x->p_freed;
    return (void *)(t_ptr_int)x->p_freed;
}

void *jpatcher_getassoc_msg(_jpatcher *x, void **out)
{
    jpatcher_getassoc(x, out);
    return x->p_assoc;
}

void jpatcher_setassoc_msg(_jpatcher *x, void *assoc) { jpatcher_setassoc(x, assoc); }

void *jpatcher_subpatcher(_jpatcher *x, long index, void *)
{
    return index == 0 ? x : nullptr;
}

void jpatcher_extension(_jpatcher *, char *buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    if (size >= 8)
        std::strcpy(buffer, ".vekpat");
    else
        buffer[0] = 0;
}

void *jpatcher_gethub(_jpatcher *x)
{
    _jpatcher *holder = jpatcher_get_hubholder(x);
    return holder ? interface_parameter_get_hub_for_patcher((object *)holder, 0) : nullptr;
}

void *jpatcher_getplugdevice(_jpatcher *x, void **out)
{
    void *dev = lookup_obex(jpatcher_get_hubholder(x), VEK_SYM("##plugdevice##"));
    if (out)
        *out = dev;
    return dev;
}

void *jpatcher_getproject(_jpatcher *x)
{
    _jpatcher *top = jpatcher_get_toppatcher(x);
    return top ? top->p_project : nullptr;
}

void jpatcher_showproject(_jpatcher *x)
{
    if (void *p = jpatcher_getproject(x))
        object_method(p, VEK_SYM("vis"));
}

void jpatcher_releaseresources(_jpatcher *x)
{
    if (object_valid(x->p_filewatcher))
        object_free(x->p_filewatcher);
    x->p_filewatcher = nullptr;
}

void *jpatcher_getboxview(_jpatcher *x)
{
    atom args[2];
    atom_setobj(args, x);
    atom_setsym(args + 1, VEK_SYM(""));
    return object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 2, args);
}

void *jpatcher_getdspchain_msg(_jpatcher *x, void **out)
{
    void *chain = jpatcher_getdspchain(x);
    if (out)
        *out = chain;
    return chain;
}

void jpatcher_setdspchain(_jpatcher *x, void *chain)
{
    if (chain == x->p_dspchain)
        return;
    if (object_valid(x->p_dspchain))
        object_method(x->p_dspchain, VEK_SYM("derefpatcher"), x);
    x->p_dspchain = (object *)chain;
    if (object_valid(chain))
        object_method(chain, VEK_SYM("refpatcher"), x);
}

void *jpatcher_getdontshowsubpatcher_msg(_jpatcher *) { return (void *)(t_ptr_int)s_dontshowsubpatchers; }
void jpatcher_setdontshowsubpatcher_msg(_jpatcher *x, long flag) { jpatcher_set_dontshowsubpatcher(x, flag); }
void *jpatcher_candisplayview_msg(_jpatcher *x) { return (void *)(t_ptr_int)jpatcher_candisplayview(x); }
void *jpatcher_holdstvkd_msg(_jpatcher *x) { return (void *)(t_ptr_int)jpatcher_holdstvkd(x); }
void *jpatcher_isintarn_msg(_jpatcher *x) { return (void *)(t_ptr_int)jpatcher_is_in_tarn(x); }
void *jpatcher_isinvektilde_msg(_jpatcher *x) { return (void *)(t_ptr_int)jpatcher_is_in_vektilde(x); }
void *jpatcher_pop(_jpatcher *x, long)
{
    /* "pop" completes a patcher built from legacy arguments */
    if (x->p_importing)
        complete(x);
    return nullptr;
}

VEK_END_C

/* ---- class-level state used by the class set-up ---- */

void jpatcher_register_state(vekclass *c)
{
    s_class = c;
    s_dontshowsubpatchers = (vek_target_flags_get() & VEK_TARGET_VFT) ? 1 : 0;
    s_ids = hashtab_new(497);
    hashtab_flags(s_ids, HASHTAB_FLAG_REFERENCE);
    hashtab_readonly(s_ids, 1);
    s_globalnames = hashtab_new(497);
    hashtab_flags(s_globalnames, HASHTAB_FLAG_REFERENCE);
    object_register(VEK_SYM("nobox"), VEK_SYM("__pattr_marker_tab"), s_globalnames);
    quittask_install((method)quit_freenames, nullptr);
}

_hashtab *jpatcher_globalnames() { return s_globalnames; }

/* Every top-level patcher, until fn answers non-zero. */
void jpatcher_eachtoplevel(long (*fn)(void *patcher, void *arg), void *arg)
{
    if (!s_ids || !fn)
        return;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(s_ids, &n, &keys);
    for (long i = 0; i < n; i++) {
        _jpatcher *p = jpatcher_getbyid(keys[i]);
        if (p && !jpatcher_get_parentpatcher(p) && fn(p, arg))
            break;
    }
    sysmem_freeptr(keys);
}
_jpatcher *jpatcher_lastcompleted() { return s_lastcompleted; }

/* The message table of the patcher-identity group. */
void jpatcher_identity_messages(vekclass *c)
{
    struct entry {
        method fn;
        const char *name;
    };
    static const entry direct[] = {
        {(method)jpatcher_getparent, "getparent"},
        {(method)jpatcher_getvnewobj, "getvnewobj"},
        {(method)jpatcher_getname, "getname"},
        {(method)jpatcher_setname, "setname"},
        {(method)jpatcher_settitle, "settitle"},
        {(method)jpatcher_getcompiledflag, "getcompiledflag"},
        {(method)jpatcher_setcompiledflag, "setcompiledflag"},
        {(method)jpatcher_getdspchain_msg, "getdspchain"},
        {(method)jpatcher_setdspchain, "setdspchain"},
        {(method)jpatcher_getfreed, "getfreed"},
        {(method)jpatcher_getlocked_msg, "getlocked"},
        {(method)jpatcher_getvnewobjparent, "getvnewobjparent"},
        {(method)jpatcher_getassoc_msg, "getassoc"},
        {(method)jpatcher_setassoc_msg, "setassoc"},
        {(method)jpatcher_subpatcher, "subpatcher"},
        {(method)jpatcher_extension, "extension"},
        {(method)jpatcher_gethub, "gethub"},
        {(method)jpatcher_showproject, "showproject"},
        {(method)jpatcher_getproject, "getproject"},
        {(method)jpatcher_releaseresources, "releaseresources"},
        {(method)jpatcher_getdontshowsubpatcher_msg, "getdontshowsubpatcher"},
        {(method)jpatcher_setdontshowsubpatcher_msg, "setdontshowsubpatcher"},
        {(method)jpatcher_candisplayview_msg, "candisplayview"},
        {(method)jpatcher_getboxview, "getboxview"},
        {(method)jpatcher_holdstvkd_msg, "holdstvkd"},
        {(method)jpatcher_getplugdevice, "getplugdevice"},
        {(method)jpatcher_isintarn_msg, "isintarn"},
        {(method)jpatcher_isinvektilde_msg, "isinvektilde"},
        {(method)jpatcher_preparetofree, "preparetofree"},
        {(method)jpatcher_excludetoolbaritem, "excludetoolbaritem"},
        {(method)jpatcher_includetoolbaritem, "includetoolbaritem"},
    };
    for (const entry &e : direct)
        class_addmethod(c, e.fn, e.name, ATOM_CANT, 0);
    class_addmethod(c, (method)jpatcher_pop, "pop", ATOM_DEFLONG, 0);
}
