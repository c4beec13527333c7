// Support of the menu tests (see menutest.h).
#include "ui/menus/tests/menutest.h"
#include "kernel/data/dictsyntax.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace menutest {
namespace {

// Supplies the fixtures the menu tests share. recorder_new makes the recorder class on first use
// and hands out receivers; messages sent to them end up as text lines in received, while questions
// about a command are answered from enabled. The class stays in s_class for the whole run, so
// recorder_listen must come after the first recorder_new. Other helpers build commands, menus and
// interfaces through the menu functions, and a global test environment starts JUCE when there is
// no display.
vekclass *s_class;

// Symbols are written by name and other atoms as whole numbers through atom_getlong, so tab_x with
// the atoms foo and 3 is stored as "tab_x foo 3".
void rec_anything(Recorder *r, symbol *s, long ac, atom *av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) {
        line += " ";
        if (av[i].a_type == ATOM_SYM)
            line += av[i].a_w.w_sym->name;
        else
            line += std::to_string(atom_getlong(av + i));
    }
    r->received->push_back(line);
}

long rec_updatecommand(Recorder *r, symbol *name, long *)
{
    // An entry of 0 and a missing entry differ: the second gives -1, which jtoolbaritem_getstatus
    // takes as no answer.
    auto it = r->enabled->find(name->name);
    return it == r->enabled->end() ? -1 : it->second;
}

void rec_free(Recorder *r)
{
    delete r->received;
    delete r->enabled;
}

/* Model objects need the toolkit's message loop and desktop even where
 * nothing is shown; the window fixture makes one only with a display. */
class HeadlessJuce : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};
::testing::Environment *const s_headless = ::testing::AddGlobalTestEnvironment(new HeadlessJuce);

} // namespace

Recorder *recorder_new()
{
    if (!s_class) {
        s_class = class_new("menus_recorder", nullptr, (method)rec_free, sizeof(Recorder), nullptr, 0, 0L);
        class_addmethod(s_class, (method)rec_anything, "anything", ATOM_GIMME, 0L);
        class_addmethod(s_class, (method)rec_updatecommand, "updatecommand", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), s_class);
    }
    Recorder *r = (Recorder *)object_alloc(s_class);
    r->received = new std::vector<std::string>();
    r->enabled = new std::map<std::string, long>();
    return r;
}

void recorder_free(Recorder *r) { object_free(r); }

void recorder_listen(const std::vector<const char *> &messages)
{
    for (const char *m : messages)
        class_addmethod(s_class, (method)rec_anything, m, ATOM_GIMME, 0L);
}

// saved is read through name, which works because the struct declares name first. Bindings of the
// same name must end in reverse order, or an outdated value is put back.
Bound::Bound(const char *n, Recorder *r) : name(gensym(n)), saved(name->thing) { name->thing = r; }
Bound::~Bound() { name->thing = saved; }

_jcommand *command(const char *name, const char *label, const char *target, long flags, const char *shortcut)
{
    return jcommand_new(gensym(name), gensym(label), target ? gensym(target) : nullptr, nullptr, nullptr, nullptr,
                        nullptr, shortcut ? gensym(shortcut) : nullptr, flags, 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0, nullptr);
}

t_jmenu *menu(const char *id, const char *label, const std::vector<const char *> &items)
{
    std::vector<atom> av(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        atom_setsym(&av[i], gensym(items[i]));
    return jmenu_new(gensym(id), gensym(label), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                     (long)av.size(), av.data());
}

void read_interface(const std::string &json)
{
    _dictionary *d = nullptr;
    char reason[256] = "";
    ASSERT_EQ(dictobj_dictionaryfromstring(&d, json.c_str(), 1, reason), VEK_ERR_NONE) << reason;
    object *interface = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, VEK_SYM("interface"), &interface), VEK_ERR_NONE);
    // Takes the entry out of d before d is freed, so that interface outlives it for the call
    // below.
    dictionary_chuckentry(d, VEK_SYM("interface"));
    object_free(d);
    jmenu_interface_fromdictionary((_dictionary *)interface);
}

std::string native_text(t_jmenu *m, long position)
{
    char text[256] = "";
    jm_gettext(m->native, position, text);
    return text;
}

} // namespace menutest
