/* veknode: a box that runs one JavaScript file in a child node process,
 * forwards its messages to the script and sends the script's output,
 * printed lines and events out of its two outlets.
 *
 * Script output arrives on the process interface's reader threads and
 * reaches the outlets only through schedule (or defer with `defer` on);
 * dictionaries travel as clones that are registered when they go out and
 * released afterwards on the main thread. */
#include "externals/veknode/bridge.h"
#include "kernel/interfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/files/fileusage.h"
#include "kernel/files/path.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

/* The package layer's entry, bound by name. */
extern "C" void fileusage_addpackage(binbuf *report, symbol *name, long argc, const atom *argv);

using namespace veknode;

namespace {

symbol *S(const char *s) { return gensym(s); }

struct t_veknode {
    object ob;
    ProcessInterface *proc;
    symbol *script;
    outlet *left, *right;
    symbol *editorname;
    symbol *node_bin_path, *npm_bin_path;
    char pending;
    std::vector<atom> *pendingargs;
    t_atom_long watch, autostart, running;
    long argsc;
    atom args[16];
    t_atom_long defer_, blocking, restart;
    symbol *callback_method, *callback_object_namespace, *callback_object_name;
    long optionsc;
    atom options[16];
};

vekclass *s_class = nullptr;

const char *const kHelp =
    "Messages with script as the first symbol are used to interact with the\n\t\tnode process manager. These "
    "messages let you start and stop the node process,\n\t\tas well as check on the status of a running process. "
    "The second symbol must be\n\t\tone of [npm, processStatus, reboot, running, status, start, stop]. See the "
    "veknode\n\t\thelpfile for more.";

object *callback_object(t_veknode *x)
{
    if (!x->callback_method || !*x->callback_method->name || !x->callback_object_namespace ||
        !x->callback_object_name)
        return nullptr;
    return (object *)object_findregistered(x->callback_object_namespace, x->callback_object_name);
}

void release_output(t_veknode *, symbol *, long argc, atom *argv)
{
    for (long i = 0; i < argc; i++) {
        if (atom_gettype(argv + i) == ATOM_OBJ)
            dictobj_release((_dictionary *)atom_getobj(argv + i));
        else if (atom_getsym(argv + i) == S("dictionary") && i + 1 < argc && atom_gettype(argv + i + 1) == ATOM_SYM)
            if (_dictionary *d = dictobj_findregistered_retain(atom_getsym(argv + ++i))) {
                dictobj_release(d);
                dictobj_release(d);
            }
    }
}

void run_output(t_veknode *x, symbol *which, long argc, atom *argv)
{
    std::vector<atom> out;
    for (long i = 0; i < argc; i++) {
        if (atom_gettype(argv + i) == ATOM_OBJ) {
            symbol *name = nullptr;
            dictobj_register((_dictionary *)atom_getobj(argv + i), &name);
            atom a[2];
            atom_setsym(a, S("dictionary"));
            atom_setsym(a + 1, name);
            out.push_back(a[0]);
            out.push_back(a[1]);
        } else
            out.push_back(argv[i]);
    }
    outlet_atoms(which == S("right") ? x->right : x->left, (long)out.size(), out.data());
    defer(x, (method)release_output, S("_veknode_deferred_dict_release"), argc, argv);
}

void defer_output(t_veknode *x, symbol *, long argc, atom *argv) { run_output(x, S("left"), argc, argv); }
void defer_output_right(t_veknode *x, symbol *, long argc, atom *argv) { run_output(x, S("right"), argc, argv); }

/* Every output of the box. */
void send_out(t_veknode *x, int index, long argc, atom *argv)
{
    if (argc <= 0) {
        object_warn((object *)x, "Node script tried to outlet an empty value");
        return;
    }
    if (object *cb = callback_object(x)) {
        object_method(cb, x->callback_method, (void *)(t_ptr_int)index, (void *)(t_ptr_int)argc, argv);
        return;
    }
    std::vector<atom> copy(argv, argv + argc);
    for (long i = 0; i < argc; i++) {
        if (atom_gettype(&copy[i]) == ATOM_OBJ)
            atom_setobj(&copy[i], dictionary_clone((_dictionary *)atom_getobj(&copy[i])));
        else if (atom_getsym(&copy[i]) == S("dictionary") && i + 1 < argc && atom_gettype(&copy[i + 1]) == ATOM_SYM) {
            if (_dictionary *d = dictobj_findregistered_clone(atom_getsym(&copy[i + 1]))) {
                symbol *name = nullptr;
                dictobj_register(d, &name);
                atom_setsym(&copy[i + 1], name);
            }
            i++;
        }
    }
    method fn = index ? (method)defer_output_right : (method)defer_output;
    if (x->defer_)
        defer(x, fn, S("_veknode_defer_outlet"), argc, copy.data());
    else
        schedule(x, fn, 0, S("_veknode_schedule_outlet"), argc, copy.data());
}

void send_event(t_veknode *x, symbol *type, symbol *status, _dictionary *d)
{
    atom a[3];
    atom_setsym(a, type);
    atom_setsym(a + 1, status);
    atom_setobj(a + 2, d);
    send_out(x, 1, d ? 3 : 2, a);
}

bool is_string(object *o) { return o && object_classname(o) == S("string"); }

/* The script's outlet value as atoms; false with nothing to send. */
void outlet_value(t_veknode *x, const atom *v)
{
    switch (atom_gettype(v)) {
    case ATOM_LONG:
    case ATOM_FLOAT:
    case ATOM_SYM:
        send_out(x, 0, 1, const_cast<atom *>(v));
        return;
    default:
        break;
    }
    object *o = atom_getobj(v);
    if (!o)
        return;
    if (object_classname(o) == S("dictionary")) {
        atom a;
        atom_setobj(&a, o);
        send_out(x, 0, 1, &a);
        return;
    }
    if (is_string(o)) {
        atom a;
        atom_setsym(&a, gensym(string_getptr((_string *)o)));
        send_out(x, 0, 1, &a);
        return;
    }
    if (object_classname(o) != S("atomarray"))
        return;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms((_atomarray *)o, &n, &av);
    bool nested = false;
    for (long i = 0; i < n; i++)
        if (atom_gettype(av + i) == ATOM_OBJ && atom_getobj(av + i) &&
            (object_classname(atom_getobj(av + i)) == S("dictionary") ||
             object_classname(atom_getobj(av + i)) == S("atomarray")))
            nested = true;
    std::vector<atom> out;
    std::vector<_dictionary *> made;
    for (long i = 0; i < n; i++) {
        atom a = av[i];
        if (atom_gettype(&a) == ATOM_OBJ) {
            object *e = atom_getobj(&a);
            if (is_string(e))
                atom_setsym(&a, gensym(string_getptr((_string *)e)));
            else if (nested && e && object_classname(e) == S("atomarray")) {
                _dictionary *d = dictionary_new();
                long m = 0;
                atom *mv = nullptr;
                atomarray_getatoms((_atomarray *)e, &m, &mv);
                _atomarray *copy = atomarray_new(0, nullptr);
                for (long k = 0; k < m; k++) {
                    atom c = mv[k];
                    if (atom_gettype(&c) == ATOM_OBJ && is_string(atom_getobj(&c)))
                        atom_setsym(&c, gensym(string_getptr((_string *)atom_getobj(&c))));
                    else if (atom_gettype(&c) == ATOM_OBJ)
                        continue;
                    atomarray_appendatom(copy, &c);
                }
                dictionary_appendatomarray(d, S("array"), (object *)copy);
                made.push_back(d);
                atom_setobj(&a, d);
            } else if (!(nested && e && object_classname(e) == S("dictionary"))) {
                object_warn((object *)x, nested ? "veknode: message contained something other than dictionaries, "
                                                  "arrays and strings"
                                                : "create_symbolified_atomarray: array message contained something "
                                                  "other than numbers and strings");
                if (!nested)
                    return;
                continue;
            }
        }
        out.push_back(a);
    }
    send_out(x, 0, (long)out.size(), out.data());
    for (_dictionary *d : made)
        object_free(d);
}

void post_value(t_veknode *x, _dictionary *payload)
{
    symbol *level = entry_sym(payload, "level");
    atom v;
    if (dictionary_getatom(payload, S("value"), &v) != 0)
        return;
    std::string text;
    char buf[64];
    if (atom_gettype(&v) == ATOM_LONG) {
        snprintf(buf, sizeof buf, "%ld", (long)atom_getlong(&v));
        text = buf;
    } else if (atom_gettype(&v) == ATOM_FLOAT) {
        snprintf(buf, sizeof buf, "%f", atom_getfloat(&v));
        text = buf;
    } else if (atom_gettype(&v) == ATOM_SYM)
        text = atom_getsym(&v)->name;
    else if (object *o = atom_getobj(&v)) {
        if (is_string(o))
            text = string_getptr((_string *)o);
        else if (object_classname(o) == S("dictionary"))
            text = dict_to_json((_dictionary *)o);
        else if (object_classname(o) == S("atomarray"))
            text = atomarray_to_json((_atomarray *)o);
        if (text.empty()) {
            object_bug((object *)x, "Received invalid JSON to post from node process");
            return;
        }
    }
    if (level == S("error"))
        object_error((object *)x, "%s", text.c_str());
    else if (level == S("warn"))
        object_warn((object *)x, "%s", text.c_str());
    else
        object_post((object *)x, "%s", text.c_str());
}

void on_message(t_veknode *x, symbol *type, symbol *, long status, _dictionary *payload)
{
    if (type == S("outlet")) {
        atom v;
        if (dictionary_getatom(payload, S("value"), &v) == 0)
            outlet_value(x, &v);
        return;
    }
    if (type == S("post")) {
        post_value(x, payload);
        return;
    }
    if (type == S("status") || type == S("processStatus")) {
        _dictionary *d = entry_dict(payload, "description");
        if (!d) {
            object_error((object *)x, "%s: expected a dictionary but got something else", type->name);
            return;
        }
        send_event(x, type, S("success"), d);
        return;
    }
    for (const char *t : {"debug_break", "manager", "npm", "loadstart", "loadend", "terminated", "restarted",
                          "restarting", "start", "stop"})
        if (type == S(t)) {
            if (type == S("start") && status == kSuccess)
                x->running = 1;
            else if (type == S("terminated"))
                x->running = 0;
            send_event(x, type, S("success"), payload);
            return;
        }
}

void do_start(t_veknode *x, long argc, atom *argv);

void connected_step(t_veknode *x, symbol *, long, atom *)
{
    if (x->pending) {
        x->pending = 0;
        std::vector<atom> args;
        args.swap(*x->pendingargs);
        do_start(x, (long)args.size(), args.data());
    } else if (x->autostart)
        do_start(x, x->argsc, x->args);
}

void do_start(t_veknode *x, long argc, atom *argv)
{
    if (x->proc && x->proc->isconnected()) {
        if (x->proc->start((long)x->restart, (long)x->watch, x->node_bin_path, x->npm_bin_path, argc, argv,
                           x->optionsc, x->options) < 0)
            object_warn((object *)x, "Error starting veknode script");
        return;
    }
    if (!x->blocking) {
        x->pendingargs->assign(argv, argv + argc);
        x->pending = 1;
        return;
    }
    for (int i = 0; i < 30; i++) {
        systhread_sleep(250);
        if (x->proc && x->proc->isconnected())
            return do_start(x, argc, argv);
    }
    object_warn((object *)x, "Error starting veknode script");
}

long updatepath(t_veknode *x)
{
    if (!x->script || !*x->script->name)
        return 0;
    char name[VEK_PATH_MAX];
    std::strncpy(name, x->script->name, sizeof name - 1);
    name[sizeof name - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    char full[VEK_PATH_MAX];
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0 || path_toabsolutesystempath(path, name, full) != 0) {
        object_error((object *)x, "%s: No such file or directory", x->script->name);
        return -1;
    }
    delete x->proc;
    ProcessHandlers h;
    h.state = [x](symbol *state) {
        if (state == S("connected"))
            defer_low(x, (method)connected_step, S("connected"), 0, nullptr);
    };
    h.message = [x](symbol *type, symbol *uid, long status, _dictionary *payload) {
        on_message(x, type, uid, status, payload);
    };
    h.output = [x](symbol *stream, const std::string &line) {
        atom a[2];
        atom_setsym(a, stream);
        atom_setsym(a + 1, gensym(line.c_str()));
        send_out(x, 1, 2, a);
    };
    h.error = [x](symbol *type, symbol *, _dictionary *e) {
        if (type == S("terminated") || type == S("manager"))
            x->running = 0;
        send_event(x, type, S("error"), e);
    };
    x->proc = new ProcessInterface((object *)x, gensym(full), std::move(h));
    return 0;
}

/* The script file as a folder id and name; false after the warning. */
bool locate_script(t_veknode *x, short *folder, char *file, char *full,
                   const char *failure = "Could not locate file at path %s")
{
    std::strncpy(file, x->script->name, VEK_PATH_MAX - 1);
    file[VEK_PATH_MAX - 1] = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, folder, &type, nullptr, 0) != 0 || path_toabsolutesystempath(*folder, file, full) != 0) {
        object_warn((object *)x, failure, x->script->name);
        return false;
    }
    return true;
}

void *veknode_new(symbol *, long argc, atom *argv)
{
    t_veknode *x = (t_veknode *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->restart = 1;
    x->pendingargs = new std::vector<atom>;
    attr_args_process(x, (short)argc, argv);
    x->right = outlet_new(x, nullptr);
    object_obex_storeflags(x, S("dumpout"), x->right, OBEX_STORE_REFERENCE);
    x->left = outlet_new(x, nullptr);
    const long plain = attr_args_offset((short)argc, argv);
    if (plain < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(nullptr, "veknode: argument must be a <path>");
        object_free(x);
        return nullptr;
    }
    x->script = atom_getsym(argv);
    if (updatepath(x) != 0) {
        object_free(x);
        return nullptr;
    }
    if (object *m = manager_object())
        object_attach_byptr(x, m);
    return x;
}

void veknode_free(t_veknode *x)
{
    if (object *m = manager_object())
        object_detach_byptr(x, m);
    delete x->proc;
    x->proc = nullptr;
    delete x->pendingargs;
}

void to_script(t_veknode *x, long argc, atom *argv)
{
    if (x->proc)
        x->proc->inlet(argc, argv);
}

void veknode_bang(t_veknode *x)
{
    atom a;
    atom_setsym(&a, S("bang"));
    to_script(x, 1, &a);
}
void veknode_int(t_veknode *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    to_script(x, 1, &a);
}
void veknode_float(t_veknode *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    to_script(x, 1, &a);
}
void veknode_list(t_veknode *x, symbol *, long argc, atom *argv) { to_script(x, argc, argv); }
void veknode_anything(t_veknode *x, symbol *s, long argc, atom *argv)
{
    std::vector<atom> all(argc + 1);
    atom_setsym(&all[0], s);
    std::copy(argv, argv + argc, all.begin() + 1);
    to_script(x, argc + 1, all.data());
}

void veknode_script(t_veknode *x, symbol *, long argc, atom *argv)
{
    symbol *cmd = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (cmd == S("npm")) {
        if (x->proc)
            x->proc->npm(x->node_bin_path, x->npm_bin_path, argc - 1, argv + 1);
    } else if (cmd == S("processStatus")) {
        if (x->proc && x->proc->isprocessrunning())
            x->proc->process_status();
        else {
            _dictionary *d = dictionary_new();
            dictionary_appendlong(d, S("running"), 0);
            send_event(x, S("processStatus"), S("success"), d);
            object_free(d);
        }
    } else if (cmd == S("reboot"))
        manager_reboot();
    else if (cmd == S("running")) {
        atom a[2];
        atom_setsym(a, S("running"));
        atom_setlong(a + 1, x->proc && x->proc->isprocessrunning());
        send_out(x, 1, 2, a);
    } else if (cmd == S("status")) {
        if (x->proc)
            x->proc->status();
    } else if (cmd == S("start"))
        do_start(x, argc - 1, argv + 1);
    else if (cmd == S("stop")) {
        if (x->proc)
            x->proc->stop();
    } else
        object_post((object *)x, "%s", kHelp);
}

void veknode_stdin(t_veknode *x, symbol *, long argc, atom *argv)
{
    if (x->proc)
        x->proc->stdin_write(argc, argv);
}

void veknode_api(t_veknode *x)
{
    const char *pkg = "Node for Vek";
    short path = vekcore_get_interface()->packages_getpackagepath_caseinsensitive(pkg);
    _dictionary *d = nullptr;
    if (!path || dictionary_read("package-info.json", path, &d) != 0 || !d) {
        object_error((object *)x, "%s package is not installed. You should install the object from the package manager", pkg);
        return;
    }
    _dictionary *extra = entry_dict(d, "package_extra");
    symbol *url = extra ? entry_sym(extra, "api_url") : nullptr;
    if (!extra)
        object_error((object *)x, "%s package is missing the package_extra key", pkg);
    else if (!url)
        object_error((object *)x, "%s package is missing the api_url key", pkg);
    else if (object *v = (object *)S("vek")->thing) {
        atom a;
        atom_setsym(&a, url);
        object_method_typed(v, S("launchbrowser"), 1, &a, nullptr);
    }
    object_free(d);
}

void veknode_reveal(t_veknode *x)
{
    short folder = 0;
    char file[VEK_PATH_MAX], full[VEK_PATH_MAX];
    if (!locate_script(x, &folder, file, full))
        return;
    object *w = (object *)object_new(S("nobox"), S("workspace"));
    if (!w)
        return;
    object_method(w, S("revealinfinder"), (void *)(t_ptr_int)folder, (void *)file);
    object_free(w);
}

void veknode_dblclick(t_veknode *x)
{
    if (!x->editorname)
        x->editorname = symbol_unique();
    short folder = 0;
    char file[VEK_PATH_MAX], full[VEK_PATH_MAX];
    if (!locate_script(x, &folder, file, full))
        return;
    if (object *v = (object *)S("vek")->thing) {
        atom a[2];
        atom_setsym(a, x->editorname);
        atom_setsym(a + 1, gensym(full));
        object_method_typed(v, S("openfilefront"), 2, a, nullptr);
    }
}

/* A standalone's files: the package with its folders, then the script (or
 * the folder it names, with its sub-folders). */
void veknode_fileusage(t_veknode *x, void *list)
{
    atom folders[6];
    int n = 0;
    for (const char *f : {"externals", "help", "init", "misc", "patchers", "source"})
        atom_setsym(folders + n++, S(f));
    fileusage_addpackage((binbuf *)list, S("Node for Vek"), n, folders);
    char file[VEK_PATH_MAX], full[VEK_PATH_MAX];
    short folder = 0;
    if (!locate_script(x, &folder, file, full, "Could not locate veknode dependency %s"))
        return;
    struct stat st;
    short self = 0;
    char name[VEK_PATH_MAX];
    if (stat(full, &st) == 0 && S_ISDIR(st.st_mode) && path_frompathname(full, &self, name) == 0 && self)
        fileusage_addfolder((binbuf *)list, self, 1);
    else
        fileusage_addfile((binbuf *)list, 4, gensym(file), folder);
}

void veknode_where(t_veknode *x)
{
    atom a;
    atom_setsym(&a, host_name());
    outlet_anything(x->left, S("where"), 1, &a);
}

void *veknode_notify(t_veknode *x, symbol *, symbol *, void *sender, void *)
{
    if (sender && object_method(sender, S("isrunning")) && x->proc)
        x->proc->reconnect();
    return nullptr;
}

void veknode_assist(t_veknode *, void *, long io, long index, char *s)
{
    const char *text = io == 1 ? "Use symbol 'script' to launch processes and check status. All other messages "
                                 "forwarded to Node"
                       : index == 0 ? "Anything sent using the outlet function in Node"
                                    : "Dump out: stdout and stderr, as well as status updates";
    std::strncpy(s, text, 511);
}

void add_attr(vekclass *c, const char *name, const char *type, long offset, const char *label, const char *style,
              long flags = 0, const char *def = nullptr)
{
    class_addattr(c, attr_offset_new(name, S(type), flags, nullptr, nullptr, offset));
    if (label)
        class_attr_addattr_parse(c, name, "label", S("symbol"), 0, label);
    if (style)
        class_attr_addattr_parse(c, name, "style", S("symbol"), 0, style);
    if (def)
        class_attr_addattr_parse(c, name, "default", S(type), 0, def);
    if (label) {
        class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
        class_attr_addattr_parse(c, name, "basic", S("long"), 0, "1");
    }
}

}

extern "C" VEK_API void ext_main(void *)
{
    manager_setup();
    vekclass *c = class_new("veknode", (method)veknode_new, (method)veknode_free, sizeof(t_veknode), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)veknode_bang, "bang", 0);
    class_addmethod(c, (method)veknode_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)veknode_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)veknode_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)veknode_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)veknode_script, "script", ATOM_GIMME, 0);
    class_addmethod(c, (method)veknode_stdin, "stdin", ATOM_GIMME, 0);
    class_addmethod(c, (method)veknode_api, "api", 0);
    class_addmethod(c, (method)veknode_reveal, "reveal", 0);
    class_addmethod(c, (method)veknode_where, "where", 0);
    class_addmethod(c, (method)veknode_dblclick, "dblclick", ATOM_CANT, 0);
    class_addmethod(c, (method)veknode_fileusage, "fileusage", ATOM_CANT, 0);
    class_addmethod(c, (method)veknode_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)veknode_assist, "assist", ATOM_CANT, 0);
    add_attr(c, "node_bin_path", "symbol", offsetof(t_veknode, node_bin_path), "\"Node Executable\"", "file");
    add_attr(c, "npm_bin_path", "symbol", offsetof(t_veknode, npm_bin_path), "\"NPM Executable\"", "file");
    add_attr(c, "watch", "long", offsetof(t_veknode, watch), "\"Watch Source\"", "onoff", 0, "0");
    add_attr(c, "autostart", "long", offsetof(t_veknode, autostart), "\"Start automatically\"", "onoff", 0, "0");
    add_attr(c, "running", "long", offsetof(t_veknode, running), "Running", "onoff", 512, "0");
    add_attr(c, "defer", "long", offsetof(t_veknode, defer_), "Defer", "onoff", 0, "0");
    add_attr(c, "restart", "long", offsetof(t_veknode, restart), "\"Restart on crash\"", "onoff", 0, "1");
    add_attr(c, "blocking", "long", offsetof(t_veknode, blocking), nullptr, nullptr);
    add_attr(c, "callback_method", "symbol", offsetof(t_veknode, callback_method), nullptr, nullptr);
    add_attr(c, "callback_object_namespace", "symbol", offsetof(t_veknode, callback_object_namespace), nullptr, nullptr);
    add_attr(c, "callback_object_name", "symbol", offsetof(t_veknode, callback_object_name), nullptr, nullptr);
    for (const char *name : {"args", "options"}) {
        const bool isargs = name[0] == 'a';
        class_addattr(c, attr_offset_array_new(name, S("atom"), 16, 0, nullptr, nullptr,
                                               isargs ? offsetof(t_veknode, argsc) : offsetof(t_veknode, optionsc),
                                               isargs ? offsetof(t_veknode, args) : offsetof(t_veknode, options)));
        class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
        class_attr_addattr_parse(c, name, "basic", S("long"), 0, "1");
    }
    class_register(S("box"), c);
    s_class = c;
}
