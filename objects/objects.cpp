/* Start-up of the built-in objects: the table of the built-in classes,
 * registered at their first use, and the legacy creators of the "#N" class
 * factory.
 *
 * Start-up files the table with the kernel's class lookup and registers
 * only what something can observe before a class is asked for; every other
 * class is registered when its name (or an alias) is first looked up, or
 * when all classes are listed.
 *
 * The creators are filed as a class-registration hook under "#N" by a static
 * initialiser in this file, which every program that registers the built-in
 * classes links (it calls vek_internals_init), so the hook is in place
 * before the kernel makes "#N". When "#N" exists already, start-up adds the
 * creators itself; adding a method twice replaces it, so either path is
 * safe to repeat. A creator makes its class registered before it builds. */
#include "objects/builtins.h"
#include "kernel/extensions.h"
#include "objects/common.h"
#include "objects/dict.h"
#include "objects/midi.h"
#include "objects/audiobuffer.h"
#include "kernel/appinterfaces.h"
#include "kernel/once.h"

#include <mutex>

namespace {

/* Each creator answers the new object, also left in g_vek_newest as the
 * class factory's creations are. */
void *made(void *o)
{
    if (o)
        g_vek_newest = (object *)o;
    return o;
}

void *qnew_float(object *, double value)
{
    return made(float_new(value));
}

void *qnew_select(object *, symbol *sel, long argc, atom *argv)
{
    class_findbyname(VEK_SYM("box"), VEK_SYM("select"));
    return made(select_new(sel, argc, argv));
}

void *qnew_swap(object *, symbol *sel, long argc, atom *argv)
{
    return made(swap_new(sel, argc, argv));
}

void *qnew_fswap(object *, symbol *sel, long argc, atom *argv)
{
    return made(fswap_new(sel, argc, argv));
}

void *qnew_unpack(object *, symbol *sel, long argc, atom *argv)
{
    class_findbyname(VEK_SYM("box"), VEK_SYM("unpack"));
    return made(unpack_new(sel, argc, argv));
}

/* Every built-in class and alias registered at first use, with the function
 * that registers it, in the order start-up registered them all. A function
 * that registers several classes has a row for each. */
const t_class_deferred s_builtin_rows[] = {
    {"box", "abs", abs_initclass},
    {"box", "accum", accum_initclass},
    {"box", "change", change_initclass},
    {"box", "error", error_initclass},
    {"box", "gate", gate_initclass},
    {"box", "i", int_initclass},
    {"box", "int", int_initclass},
    {"box", "!=", binop_initclass},
    {"box", "%", binop_initclass},
    {"box", "&", binop_initclass},
    {"box", "&&", binop_initclass},
    {"box", "*", binop_initclass},
    {"box", "+", binop_initclass},
    {"box", "-", binop_initclass},
    {"box", "/", binop_initclass},
    {"box", "<", binop_initclass},
    {"box", "<<", binop_initclass},
    {"box", "<=", binop_initclass},
    {"box", "==", binop_initclass},
    {"box", ">", binop_initclass},
    {"box", ">=", binop_initclass},
    {"box", ">>", binop_initclass},
    {"box", "|", binop_initclass},
    {"box", "||", binop_initclass},
    {"box", "list", pack_initclass},
    {"box", "pack", pack_initclass},
    {"box", "print", print_initclass},
    {"nobox", "printobj", print_initclass},
    {"box", "random", random_initclass},
    {"box", "messfilt", route_initclass},
    {"box", "route", route_initclass},
    {"box", "routepass", route_initclass},
    {"box", "select", select_initclass},
    {"box", "switch", switch_initclass},
    {"box", "t", trigger_initclass},
    {"box", "trigger", trigger_initclass},
    {"box", "unpack", unpack_initclass},
    {"box", "active", active_initclass},
    {"box", "bag", bag_initclass},
    {"box", "b", bangbang_initclass},
    {"box", "bangbang", bangbang_initclass},
    {"box", "closebang", closebang_initclass},
    {"box", "expr", expr_initclass},
    {"box", "freebang", freebang_initclass},
    {"box", "grab", grab_initclass},
    {"box", "if", if_initclass},
    {"nobox", "vekpcre", vekpcre_init},
    {"box", "r", receive_initclass},
    {"box", "receive", receive_initclass},
    {"box", "savebang", savebang_initclass},
    {"box", "s", send_initclass},
    {"box", "send", send_initclass},
    {"box", "stripnote", stripnote_initclass},
    {"box", "v", value_initclass},
    {"box", "value", value_initclass},
    {"box", "key", key_initclass},
    {"box", "keyup", keyup_initclass},
    {"box", "pcontrol", pcontrol_initclass},
    {"box", "button", stdboxes_initclass},
    {"box", "comment", stdboxes_initclass},
    {"box", "flonum", stdboxes_initclass},
    {"box", "message", stdboxes_initclass},
    {"box", "number", stdboxes_initclass},
    {"box", "panel", stdboxes_initclass},
    {"box", "radiogroup", stdboxes_initclass},
    {"box", "rslider", stdboxes_initclass},
    {"box", "toggle", stdboxes_initclass},
    {"box", "bendin", vekobj::midi_input_classes_init},
    {"box", "ctlin", vekobj::midi_input_classes_init},
    {"box", "notein", vekobj::midi_input_classes_init},
    {"box", "pgmin", vekobj::midi_input_classes_init},
    {"box", "polyin", vekobj::midi_input_classes_init},
    {"box", "touchin", vekobj::midi_input_classes_init},
    {"box", "bendout", vekobj::midi_output_classes_init},
    {"box", "ctlout", vekobj::midi_output_classes_init},
    {"box", "midiout", vekobj::midi_output_classes_init},
    {"box", "noteout", vekobj::midi_output_classes_init},
    {"box", "pgmout", vekobj::midi_output_classes_init},
    {"box", "polyout", vekobj::midi_output_classes_init},
    {"box", "touchout", vekobj::midi_output_classes_init},
    {"box", "midiformat", midiformat_initclass},
    {"box", "midiin", midiin_initclass},
    {"box", "xmidiin", midiin_initclass},
    {"box", "rtin", midiin_initclass},
    {"box", "sysexin", midiin_initclass},
    {"box", "midiparse", midiparse_initclass},
    {"box", "seq", seq_initclass},
    {"box", "follow", follow_initclass},
    {"box", "dict", dictobj_initclass},
    {"nobox", "dictwrap", dictobj_initclass},
    {"box", "array", arrayobj_initclass},
    {"box", "array.at", arrayobj_initclass},
    {"box", "array.change", arrayobj_initclass},
    {"box", "array.compare", arrayobj_initclass},
    {"box", "array.concat", arrayobj_initclass},
    {"box", "array.every", arrayobj_initclass},
    {"box", "array.filter", arrayobj_initclass},
    {"box", "array.flatten", arrayobj_initclass},
    {"box", "array.foreach", arrayobj_initclass},
    {"box", "array.frombuffer", arrayobj_initclass},
    {"box", "array.group", arrayobj_initclass},
    {"box", "array.index", arrayobj_initclass},
    {"box", "array.indexmap", arrayobj_initclass},
    {"box", "array.indexof", arrayobj_initclass},
    {"box", "array.insert", arrayobj_initclass},
    {"box", "array.iter", arrayobj_initclass},
    {"box", "array.length", arrayobj_initclass},
    {"box", "array.map", arrayobj_initclass},
    {"box", "array.pop", arrayobj_initclass},
    {"box", "array.push", arrayobj_initclass},
    {"box", "array.reduce", arrayobj_initclass},
    {"box", "array.remove", arrayobj_initclass},
    {"box", "array.reverse", arrayobj_initclass},
    {"box", "array.rotate", arrayobj_initclass},
    {"box", "array.routepass", arrayobj_initclass},
    {"box", "array.scramble", arrayobj_initclass},
    {"box", "array.sect", arrayobj_initclass},
    {"box", "array.shift", arrayobj_initclass},
    {"box", "array.shuffle", arrayobj_initclass},
    {"box", "array.slice", arrayobj_initclass},
    {"box", "array.some", arrayobj_initclass},
    {"box", "array.sort", arrayobj_initclass},
    {"box", "array.split", arrayobj_initclass},
    {"box", "array.stream", arrayobj_initclass},
    {"box", "array.sub", arrayobj_initclass},
    {"box", "array.subarray", arrayobj_initclass},
    {"box", "array.thin", arrayobj_initclass},
    {"box", "array.tobuffer", arrayobj_initclass},
    {"box", "array.tolist", arrayobj_initclass},
    {"box", "array.tostring", arrayobj_initclass},
    {"box", "array.tosymbol", arrayobj_initclass},
    {"box", "array.tuplewise", arrayobj_initclass},
    {"box", "array.union", arrayobj_initclass},
    {"box", "array.unique", arrayobj_initclass},
    {"box", "array.unshift", arrayobj_initclass},
    {"box", "array.wrap", arrayobj_initclass},
    {"nobox", "arraywrap", arrayobj_initclass},
    {"box", "array.join", stringobj_initclass},
    {"box", "string", stringobj_initclass},
    {"box", "string.append", stringobj_initclass},
    {"box", "string.at", stringobj_initclass},
    {"box", "string.bytes", stringobj_initclass},
    {"box", "string.change", stringobj_initclass},
    {"box", "string.chars", stringobj_initclass},
    {"box", "string.compare", stringobj_initclass},
    {"box", "string.concat", stringobj_initclass},
    {"box", "string.contains", stringobj_initclass},
    {"box", "string.endswith", stringobj_initclass},
    {"box", "string.frombytes", stringobj_initclass},
    {"box", "string.fromchars", stringobj_initclass},
    {"box", "string.fromsymlist", stringobj_initclass},
    {"box", "string.fromutf8", stringobj_initclass},
    {"box", "string.index", stringobj_initclass},
    {"box", "string.indexof", stringobj_initclass},
    {"box", "string.iter", stringobj_initclass},
    {"box", "string.length", stringobj_initclass},
    {"box", "string.passcmp", stringobj_initclass},
    {"box", "string.prepend", stringobj_initclass},
    {"box", "string.remove", stringobj_initclass},
    {"box", "string.replace", stringobj_initclass},
    {"box", "string.replaceall", stringobj_initclass},
    {"box", "string.reverse", stringobj_initclass},
    {"box", "string.rotate", stringobj_initclass},
    {"box", "string.slice", stringobj_initclass},
    {"box", "string.split", stringobj_initclass},
    {"box", "string.startswith", stringobj_initclass},
    {"box", "string.sub", stringobj_initclass},
    {"box", "string.substring", stringobj_initclass},
    {"box", "string.toarray", stringobj_initclass},
    {"box", "string.tolist", stringobj_initclass},
    {"box", "string.tolower", stringobj_initclass},
    {"box", "string.tosymbol", stringobj_initclass},
    {"box", "string.toupper", stringobj_initclass},
    {"box", "string.trim", stringobj_initclass},
    {"box", "string.trimend", stringobj_initclass},
    {"box", "string.trimstart", stringobj_initclass},
    {"box", "string.utf8", stringobj_initclass},
    {"nobox", "stringwrap", stringobj_initclass},
};

/* What must exist before any built-in class is asked for: names bound to
 * shared functions, the operators' object-name entries, the MIDI hubs (and
 * the hub class "through" under them) with the scheduler's MIDI hooks, and
 * the patcher-facing box the patcher layer registers itself. */
void register_eagerly()
{
    audiobuffer_init();
    binop_names_init();
    vekobj::midi_eager_init();
    thispatcher_initclass();
}

/* What the patcher layer asks of the forwarding box (kernel/appinterfaces.h). */
class thispatcher_link : public interface_thispatcher {
public:
    void thispatcher_initclass() override { ::thispatcher_initclass(); }
    outlet *thispatcher_getoutlet2() override { return ::thispatcher_getoutlet2(); }
};

} // namespace

VEK_BEGIN_C

void vek_objects_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&vek_qnew_extensions, "objects: qnew_register_internals", qnew_register_internals);
    static thispatcher_link link;
    set_thispatcher_interface(&link);
}

void qnew_register_internals(vekclass *c)
{
    if (!c)
        return;
    class_addmethod(c, (method)qnew_float, "f", ATOM_DEFFLOAT, 0);
    class_addmethod(c, (method)qnew_float, "float", ATOM_DEFFLOAT, 0);
    class_addmethod(c, (method)qnew_select, "select", ATOM_GIMME, 0);
    class_addmethod(c, (method)qnew_select, "sel", ATOM_GIMME, 0);
    class_addmethod(c, (method)qnew_fswap, "fswap", ATOM_GIMME, 0);
    class_addmethod(c, (method)qnew_swap, "swap", ATOM_GIMME, 0);
    class_addmethod(c, (method)qnew_unpack, "unpack", ATOM_GIMME, 0);
    stripnote_qnew_register(c);
    seq_qnew_register(c);
}

void vek_internals_init(void)
{
    vek_once([] {
        class_defer(s_builtin_rows, sizeof s_builtin_rows / sizeof s_builtin_rows[0]);
        register_eagerly();
        if (g_vek_qnewobj)
            qnew_register_internals(object_class(g_vek_qnewobj));
    });
}

const t_class_deferred *vek_internals_rows(long *count)
{
    if (count)
        *count = (long)(sizeof s_builtin_rows / sizeof s_builtin_rows[0]);
    return s_builtin_rows;
}

VEK_END_C
