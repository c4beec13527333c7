// The wrapper's parameters, programs, buses, play head and presets, on the
// real test plug-in.
#include "audio/plugins/tests/pluginhost.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace plugintest;

namespace {

// Signatures for fn, which hands back the wrapper's handler for a message. Doubles and output
// pointers then travel with their real types.
typedef void (*setparameterfn)(t_jpluginwrapper *, long, double);
typedef void (*getdoublefn)(t_jpluginwrapper *, long, double *);
typedef void (*gettextfn)(t_jpluginwrapper *, long, char **);
typedef long (*fromtextfn)(t_jpluginwrapper *, long, const char *, double *);

class Parameters : public WrapperTest {
protected:
    // Returns the text a message writes for an index. A null answer becomes "(null)", which keeps
    // it apart from the empty text given for an index out of range.
    std::string text(const char *message, long index)
    {
        char *out = (char *)1;
        fn<gettextfn>(message)(x, index, &out);
        return out ? out : "(null)";
    }
    double value(const char *message, long index)
    {
        // Parameter values lie between 0 and 1, so a result of -1 means that the message wrote
        // nothing.
        double v = -1;
        fn<getdoublefn>(message)(x, index, &v);
        return v;
    }
    // Runs the message loop for 50 ms, so that changes queued for the message thread are delivered
    // before a test looks at them.
    void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(50); }
};

TEST_F(Parameters, TheGainIsReadWrittenAndNamedAndTheOwnerHearsItsChanges)
{
    fn<setparameterfn>("setparameter")(x, 0, 0.25);
    pump();
    EXPECT_NEAR(value("getparameter", 0), 0.25, 1e-6);
    EXPECT_NEAR(value("getparameterdefault", 0), 1.0, 1e-6);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().first, 0);
    EXPECT_NEAR(changes.back().second, 0.25f, 1e-6);
    double v = -1;
    EXPECT_EQ(fn<fromtextfn>("getparametervalue_fromtext")(x, 0, "0.75", &v), 0);
    EXPECT_NEAR(v, 0.75, 1e-6);
    v = -1;
    // An index past the end fails with -1 and leaves the output as it was, hence the reset of v
    // just before.
    EXPECT_EQ(fn<fromtextfn>("getparametervalue_fromtext")(x, 9, "0.75", &v), -1);
    EXPECT_EQ(v, -1);

    // The text "0.2500000" depends on the value set at the top of the test. Index 3 is the first
    // past the end, as there are three parameters, and it gives an empty text just as -1 does.
    const struct {
        const char *message;
        long index;
        std::string expected;
    } texts[] = {
        {"getparametername", 0, "Gain"}, {"getparameterlabel", 0, "x"}, {"getparametertext", 0, "0.2500000"},
        {"getparametername", 3, ""},     {"getparametername", -1, ""},  {"getprogramname", 0, "First"},      {"getprogramname", 1, "Second"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(text(t.message, t.index), t.expected) << t.message << " " << t.index;
    // Names match exactly, with case, and the empty name finds nothing even though out of range
    // indices are named "".
    const struct {
        const char *name;
        long index;
    } indices[] = {{"Gain", 0}, {"gain", -1}, {"GAIN", -1}, {"", -1}};
    for (const auto &i : indices)
        EXPECT_EQ((long)object_method(x, gensym("getparameterindex"), gensym(i.name)), i.index) << i.name;
    EXPECT_EQ((long)object_method(x, gensym("getparameterautomatable"), (void *)0), 1);
    // An index out of range still answers 1 here.
    EXPECT_EQ((long)object_method(x, gensym("getparameterautomatable"), (void *)99), 1);
    // The result is 0 and not the -1 that value starts from, so the message does write its output
    // for a bad index.
    EXPECT_EQ(value("getparameter", 99), 0.0);
    // the gain, the program switch and the bypass the plug-in's VST3 side adds
    EXPECT_EQ(object_attr_getlong(x, gensym("parametercount")), 3);
    EXPECT_EQ(object_attr_getlong(x, gensym("programcount")), 2);
}

// Checks that the name fetched first survives 200 calls of another message, so the two must not
// share a buffer. The symbol count must also stay level, since interning each text would grow the
// table with every parameter change.
TEST_F(Parameters, TextsStayUntilTheNextCallOfTheirMessageAndMakeNoSymbols)
{
    char *name = nullptr;
    fn<gettextfn>("getparametername")(x, 0, &name);
    long symbols = symbol_count();
    for (int i = 0; i < 200; i++) {
        // Steps from 0 to 0.995, so the value differs on every pass and a symbol made from its
        // text would show in the count.
        fn<setparameterfn>("setparameter")(x, 0, i / 200.0);
        char *t = nullptr;
        fn<gettextfn>("getparametertext")(x, 0, &t);
        ASSERT_NE(t, nullptr);
    }
    EXPECT_EQ(symbol_count(), symbols);
    EXPECT_STREQ(name, "Gain");
}

TEST_F(Parameters, ProgramsAndLatency)
{
    // Programs count from 0, so 1 is "Second".
    object_method(x, gensym("setprogram"), (void *)1);
    EXPECT_EQ(x->instance->getCurrentProgram(), 1);
    object_method(x, gensym("setprogramname"), gensym("Lead")); // a VST3 program keeps its name
    EXPECT_EQ(text("getprogramname", 1), "Second");
    object_method(x, gensym("setlatency"), (void *)32);
    EXPECT_EQ(object_attr_getlong(x, gensym("initialdelay")), 32);
    // Starts as a non-null pointer, so that the null checked below must come from the message.
    char *preset = (char *)1;
    fn<gettextfn>("getpresetname")(x, 0, &preset);
    EXPECT_EQ(preset, nullptr);
}

TEST_F(Parameters, BusesTakeTheLayoutsThePluginOffers)
{
    LogCapture log;
    atom a;
    atom_setlong(&a, 0);
    // A refused layout returns -1 and is logged. One input is accepted and leaves the two main
    // outputs alone, and an empty atom list is refused like a bad count.
    EXPECT_EQ(object_attr_setvalueof(x, gensym("numinputs"), 1, &a), -1);
    EXPECT_TRUE(log.contains("could not set 0 inputs"));
    atom_setlong(&a, 1);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("numinputs"), 1, &a), VEK_ERR_NONE);
    EXPECT_EQ(object_attr_getlong(x, gensym("nummaininputs")), 1);
    EXPECT_EQ(object_attr_getlong(x, gensym("nummainoutputs")), 2);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("numinputs"), 0, nullptr), -1);
}

TEST_F(Parameters, ThePlayHeadReportsTheOwnersTransport)
{
    auto *head = x->instance->getPlayHead();
    ASSERT_NE(head, nullptr);
    EXPECT_FALSE(head->getPosition().hasValue()); // the owner gives no record
    t_plugintransport t{};
    owner->transport = &t;
    // The record is there but its flags are 0, so the position falls back to 4/4 at 120, has no
    // beat position and is not playing.
    auto p = head->getPosition();
    ASSERT_TRUE(p.hasValue());
    EXPECT_EQ(p->getTimeSignature()->numerator, 4);
    EXPECT_EQ(p->getTimeSignature()->denominator, 4);
    EXPECT_EQ(*p->getBpm(), 120.0);
    EXPECT_FALSE(p->getPpqPosition().hasValue());
    EXPECT_FALSE(p->getIsPlaying());
    // In field order: ppq 8.5, 3/8, beat 2, beat fraction 0.5, playing, the flags, tempo 60. Each
    // flag makes the play head take its part of the record in place of the fallback.
    t = {8.5, 3, 8, 2, 0.5, 1, PLUGINTRANSPORT_POSITION | PLUGINTRANSPORT_TIMESIG | PLUGINTRANSPORT_TEMPO
                                   | PLUGINTRANSPORT_PLAYING, 60.0};
    p = head->getPosition();
    ASSERT_TRUE(p.hasValue());
    EXPECT_EQ(p->getTimeSignature()->numerator, 3);
    EXPECT_EQ(p->getTimeSignature()->denominator, 8);
    EXPECT_EQ(*p->getBpm(), 60.0);
    EXPECT_EQ(*p->getPpqPosition(), 8.5);
    // Beats count from 1, so beat 2 with fraction 0.5 lies 1.5 into the bar, and 8.5 - 1.5 = 7.0.
    EXPECT_EQ(*p->getPpqPositionOfLastBarStart(), 7.0);
    // At 60 beats a minute a beat lasts one second, so 8.5 beats are 8.5 seconds, and at the
    // owner's rate of 48000 that is 408000 samples.
    EXPECT_EQ(*p->getTimeInSeconds(), 8.5);
    EXPECT_EQ(*p->getTimeInSamples(), 408000);
    EXPECT_TRUE(p->getIsPlaying());
    t.playing = 0;
    EXPECT_FALSE(head->getPosition()->getIsPlaying());
    // The record is unchanged, with playing 0 and the PLAYING flag set, yet under legacytransport
    // it counts as playing.
    owner->legacytransport = 1;
    EXPECT_TRUE(head->getPosition()->getIsPlaying());
    // The record lives on this test's stack, so the owner must let go of it before the fixture is
    // torn down.
    owner->transport = nullptr;
}

/* ---- presets ---- */

typedef void (*filetypesfn)(t_jpluginwrapper *, t_fourcc *, symbol **, short *);
// Shared by saving and loading: a file name, the folder's path number and a last argument that is
// 0 throughout these tests.
typedef long (*presetfilefn)(t_jpluginwrapper *, const char *, long, long);
// The text it hands out belongs to the caller, who releases it with sysmem_freeptr.
typedef void (*getblobfn)(t_jpluginwrapper *, long, long *, char **);
typedef long (*setblobfn)(t_jpluginwrapper *, long, const char *);


TEST_F(Parameters, PresetFilesHoldTheWholeStateUnderTheFormatsExtension)
{
    t_fourcc types[2] = {};
    symbol *exts[2] = {};
    short count = 0;
    fn<filetypesfn>("presetfiletypes")(x, types, exts, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], VEK_FOURCC('V', '3', 'p', 's'));
    EXPECT_STREQ(exts[0]->name, "vst3preset");

    vektest::TempFolder folder("vek-presets");
    short path = path_new_from_folder(folder.root().c_str());
    ASSERT_NE(path, 0);
    fn<setparameterfn>("setparameter")(x, 0, 0.25);
    // The extension is added only where it is missing, so a name that already has it does not get
    // it twice.
    for (const char *name : {"Lead", "Lead.", "Lead.vst3preset"})
        EXPECT_EQ(fn<presetfilefn>("savepresetfile")(x, name, path, 0), 0) << name;
    EXPECT_TRUE(folder.exists("Lead.vst3preset"));
    EXPECT_FALSE(folder.exists("Lead.vst3preset.vst3preset"));
    // The check for the extension respects case, so one in capitals counts as part of the name and
    // the real one is added after it.
    EXPECT_EQ(fn<presetfilefn>("savepresetfile")(x, "Odd.VST3PRESET", path, 0), 0);
    EXPECT_TRUE(folder.exists("Odd.VST3PRESET.vst3preset"));
    // Moves the gain away from the saved 0.25, so that only a working load can bring it back.
    fn<setparameterfn>("setparameter")(x, 0, 0.75);
    fn<presetfilefn>("loadpresetfile")(x, "Lead.vst3preset", path, 0);
    EXPECT_NEAR(value("getparameter", 0), 0.25, 1e-6);
    // a damaged preset is the plug-in's to refuse; a missing one is skipped
    folder.file("Bad.vst3preset", "\x01");
    fn<presetfilefn>("loadpresetfile")(x, "Bad.vst3preset", path, 0);
    fn<presetfilefn>("loadpresetfile")(x, "Missing.vst3preset", path, 0);
    EXPECT_NEAR(value("getparameter", 0), 0.25, 1e-6);
}

// Takes the state out as text, restores it, then feeds in damaged variants. Each must be refused
// with -1 while the gain stays at the restored 0.25.
TEST_F(Parameters, StateBlobsComeBackAndBadTextReachesNothing)
{
    fn<setparameterfn>("setparameter")(x, 0, 0.25);
    long length = 0;
    char *text = nullptr;
    fn<getblobfn>("getpresetblobbase64")(x, 1, &length, &text);
    ASSERT_NE(text, nullptr);
    // The length counts the closing zero byte.
    EXPECT_EQ(length, (long)std::strlen(text) + 1);
    juce::MemoryBlock state;
    x->instance->getStateInformation(state);
    // The text is JUCE's own encoding of a memory block: the byte count in decimal, a dot, then
    // the digits.
    EXPECT_EQ(juce::String(text), state.toBase64Encoding());
    fn<setparameterfn>("setparameter")(x, 0, 0.75);
    EXPECT_EQ(fn<setblobfn>("setpresetblobbase64")(x, 1, text), 0);
    EXPECT_NEAR(value("getparameter", 0), 0.25, 1e-6);
    // Copied because the wrapper's text is released on the next line, while the variants below are
    // still built from it.
    std::string good = text;
    sysmem_freeptr(text);
    PostCapture posts;
    std::string digits = good.substr(good.find('.') + 1);
    // In order: empty, no dot, a dot alone, a count far above the data, one digit short, one digit
    // too many, characters outside the alphabet, and a negative count.
    const std::vector<std::string> bad_texts = {"", "12", ".", "99999999999." + digits, good.substr(0, good.size() - 1),
                                                good + "A", "4.!!!!!!", "-4." + digits};
    for (const std::string &bad : bad_texts) {
        EXPECT_EQ(fn<setblobfn>("setpresetblobbase64")(x, 1, bad.c_str()), -1) << bad;
        EXPECT_NEAR(value("getparameter", 0), 0.25, 1e-6) << bad;
    }
    EXPECT_EQ(fn<setblobfn>("setpresetblobbase64")(x, 1, nullptr), -1);
}

} // namespace
