/* A test external that plays the outside engine's object owning a plug-in:
 * the box "pluginowner BUNDLE REPORT" makes a jpluginwrapper of the VST3
 * bundle, attaches to it and opens its editor. Five times a second it
 * writes what it sees to the file REPORT, one "word value" a line: the
 * editor component ("component yes|no"), whether the vek object's
 * "activewindow" and "activenonfloatingwindow" are the wrapper, and the
 * "windowclosing" notifications heard ("closings N"). Once one was heard it
 * opens the editor again and closes it itself ("reopened yes"), which must
 * tell no client, then writes "done" and quits vek. */
#include "kernel/vek.h"

#include <cstdio>
#include <string>

namespace {

struct pluginowner {
    object ob;
    object *wrapper;
    _clock *clock;
    qelem *report;
    symbol *file;
    long closings, phase;
};

vekclass *s_class;

void *word(long v) { return (void *)(t_ptr_int)v; }

bool is_wrapper(pluginowner *x, const char *attribute)
{
    object *vek = (object *)gensym("vek")->thing;
    return vek && x->wrapper && object_attr_getobj(vek, gensym(attribute)) == x->wrapper;
}

void write_report(pluginowner *x)
{
    void *component = nullptr;
    if (x->wrapper)
        object_method(x->wrapper, gensym("getcomponent"), &component);
    if (x->wrapper && x->phase == 0 && x->closings > 0) {
        object_method(x->wrapper, gensym("openeditor"), word(0), word(0), word(0));
        object_method(x->wrapper, gensym("closeeditor"));
        x->phase = 1;
    } else if (x->phase == 1) {
        x->phase = 2;
    }
    std::string text = std::string("wrapper ") + (x->wrapper ? "yes" : "no") + "\ncomponent "
                       + (component ? "yes" : "no") + "\nactivewindow " + (is_wrapper(x, "activewindow") ? "yes" : "no")
                       + "\nactivenonfloatingwindow " + (is_wrapper(x, "activenonfloatingwindow") ? "yes" : "no")
                       + "\nclosings " + std::to_string(x->closings) + "\nreopened " + (x->phase ? "yes" : "no")
                       + (x->phase == 2 ? "\ndone\n" : "\n");
    std::string tmp = std::string(x->file->name) + ".tmp";
    if (FILE *f = std::fopen(tmp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(tmp.c_str(), x->file->name);
    }
    if (x->phase == 2) {
        x->phase = 3;
        if (object *vek = (object *)gensym("vek")->thing)
            object_method_typed(vek, gensym("quit"), 0, nullptr, nullptr);
    }
}

void tick(pluginowner *x)
{
    qelem_set(x->report);
    clock_delay(x->clock, 200);
}

void open_plugin(pluginowner *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    symbol *bundle = atom_getsym(argv);
    x->wrapper = (object *)object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym("VST3"), "VekTestGain.vst3",
                                      word(0), x, bundle->name, word(0));
    if (!x->wrapper)
        return;
    object_attach_byptr(x, x->wrapper);
    object_method(x->wrapper, gensym("openeditor"), word(0), word(0), word(0));
}

void pluginowner_notify(pluginowner *x, symbol *, symbol *msg, void *sender, void *)
{
    if (sender == x->wrapper && msg == gensym("windowclosing"))
        x->closings++;
}

void *pluginowner_new(symbol *, long argc, atom *argv)
{
    if (argc < 2)
        return nullptr;
    auto *x = (pluginowner *)object_alloc(s_class);
    x->file = atom_getsym(argv + 1);
    x->report = qelem_new(x, (method)write_report);
    x->clock = clock_new(x, (method)tick);
    defer_low(x, (method)open_plugin, nullptr, 1, argv);
    clock_delay(x->clock, 200);
    return x;
}

void pluginowner_free(pluginowner *x)
{
    clock_unset(x->clock);
    object_free(x->clock);
    qelem_free(x->report);
    if (x->wrapper) {
        object_detach_byptr(x, x->wrapper);
        object_free(x->wrapper);
    }
}

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    s_class = class_new("pluginowner", (method)pluginowner_new, (method)pluginowner_free, sizeof(pluginowner), nullptr,
                        ATOM_GIMME, 0);
    class_addmethod(s_class, (method)pluginowner_notify, "notify", ATOM_CANT, 0);
    class_register(gensym("box"), s_class);
}
VEK_END_C
