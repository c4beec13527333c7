/*
 * Prepares the process that the plug-in tests run in and supplies the objects they share. Three
 * global environments are registered before main: JUCE's final release, the kernel with the
 * wrapper and owner classes, and the windowing. googletest sets them up in that order and tears
 * them down in reverse. The owner class made here plays the object that drives a wrapper: it
 * records the changes reported to it and hands out whatever transport record a test has placed in
 * it.
 */
#include "audio/plugins/tests/pluginhost.h"
#include "tests/support/juceshutdown.h"
#include "tests/support/kernel.h"
#include "ui/windows/platform.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace plugintest {

namespace {

vekclass *s_owner = nullptr;

void owner_parameterchanged(Owner *o, long index, float value)
{
    // A test that gives no list simply does not record the changes.
    if (o->changes)
        o->changes->push_back({index, value});
}
void owner_processorchanged(Owner *o) { o->processorchanged++; }
// Hands out the record's address, not a copy, so a test can change the record between two reads.
// Null stands for no transport.
void owner_timeupdate(Owner *o, t_plugintransport **out) { *out = o->transport; }

void *owner_make() { return object_alloc(s_owner); }

void owner_initclass()
{
    vekclass *c = class_new("plugintestowner", (method)owner_make, nullptr, sizeof(Owner), nullptr, 0, 0);
    class_addmethod(c, (method)owner_parameterchanged, "parameterchanged", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_processorchanged, "processorchanged", ATOM_CANT, 0);
    class_addmethod(c, (method)owner_timeupdate, "timeupdate", ATOM_CANT, 0);
    // Both attributes read straight from the struct, so a test that writes the field has also
    // changed what the attribute answers.
    class_addattr(c, attr_offset_new("sr", gensym("long"), 0, nullptr, nullptr, offsetof(Owner, sr)));
    class_addattr(c, attr_offset_new("legacytransport", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(Owner, legacytransport)));
    class_register(gensym("nobox"), c);
    s_owner = c;
}

/* The toolkit's windowing, where there is a display for the editor windows. */
class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Without a display nothing is started and both members stay null, which TearDown copes
        // with.
        if (!std::getenv("DISPLAY"))
            return;
        // the window manager's atoms, for a server without one, while the tests run
        atoms_ = vek_x11_window_atoms_connection(nullptr);
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        // Reverse of SetUp: the windowing ends before the connection that holds the atoms is
        // closed.
        juce_.reset();
        if (atoms_)
            XCloseDisplay((Display *)atoms_);
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
    void *atoms_ = nullptr;
};

// Torn down in the reverse order: the windowing, then what is left of JUCE.
::testing::Environment *const s_juce = vektest::release_juce_at_end();
::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    // Makes the thread that runs the tests JUCE's message thread before the wrapper's class is set
    // up, and lets tests run the dispatch loop themselves.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    jpluginwrapper_initclass();
    owner_initclass();
});
::testing::Environment *const s_gui = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace

// The rate of 48000 is what the play head test's sample position is worked out from.
Owner *owner_new()
{
    auto *o = (Owner *)object_new(gensym("nobox"), gensym("plugintestowner"));
    o->sr = 48000;
    return o;
}

void owner_free(Owner *o) { object_free(o); }

std::string built_bundle(const std::string &name) { return std::string(VEK_TEST_PLUGINS) + "/" + name + ".vst3"; }

// A bundle is a folder, hence the recursive copy. Copying the same name twice into one folder
// throws, because existing files are not overwritten.
std::string copy_bundle(const vektest::TempFolder &folder, const std::string &name)
{
    std::string to = folder.path(name + ".vst3");
    std::filesystem::copy(built_bundle(name), to, std::filesystem::copy_options::recursive);
    return to;
}

// Gives the native path of the VST3 scan cache in the preferences folder, or an empty string as
// soon as one of the three steps fails.
std::string cache_path()
{
    short path = 0;
    char full[VEK_PATH_MAX], native[VEK_PATH_MAX];
    if (preferences_path(nullptr, 1, &path) != 0 || path_topathname(path, "VST3_Scanned_64.xml", full) != 0
        || path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return {};
    return native;
}

t_jpluginwrapper *wrapper_new(Owner *owner, const std::string &identifier, const char *format, const char *name,
                              long path)
{
    // The arguments are read by position: format, name, path number, owner, identifier and a
    // closing 0. The numbers are widened to pointer size for the variable argument list.
    return (t_jpluginwrapper *)object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym(format), name,
                                          (void *)path, owner, identifier.c_str(), (void *)0);
}

} // namespace plugintest
