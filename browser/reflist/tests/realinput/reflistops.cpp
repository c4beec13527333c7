/* A test external: the box "reflistops" makes its patcher one of a class
 * name space "reflistops" whose symbol is bound to a dictionary of
 * operators, as a code-generation language's patchers are, once the
 * patcher has loaded, and says so ("reflistops ready"). */
#include "kernel/data/dictsyntax.h"
#include "kernel/vek.h"
#include "patcher/jpatcher.h"

namespace {

struct reflistops {
    object ob;
    _jpatcher *patcher;
};

vekclass *s_class;
_dictionary *s_operators;

void *ops_new(symbol *, long, atom *)
{
    auto *x = (reflistops *)object_alloc(s_class);
    if (x)
        object_obex_lookup(x, gensym("#P"), (void **)&x->patcher);
    return x;
}

void ops_loadbang(reflistops *x)
{
    if (!s_operators) {
        char err[256] = "";
        dictobj_dictionaryfromstring(&s_operators,
                                     "{ \"Arithmetic\": { \"add\": { \"digest\": \"adds two values\" }, "
                                     "\"sub\": { \"digest\": \"subtracts\" }, \"mul\": { \"digest\": \"multiplies\" } }, "
                                     "\"Logic\": { \"and\": { \"digest\": \"both\" }, \"or\": { \"digest\": \"either\" } } }",
                                     1, err);
        gensym("reflistops")->thing = (object *)s_operators;
    }
    if (x->patcher) {
        atom a;
        atom_setsym(&a, gensym("reflistops"));
        typedmess((object *)x->patcher, gensym("setclassnamespace"), 1, &a);
    }
    object_post((object *)x, "reflistops ready");
}

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    vekclass *c = class_new("reflistops", (method)ops_new, nullptr, sizeof(reflistops), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)ops_loadbang, "loadbang", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
VEK_END_C
