// jpluginwrapper over the real VST3 bundle of the test plug-in, loaded by
// the toolkit's host: creation and its refusals, the scan cache, processing
// in place with MIDI through the queues, parameters, buses and presets.
#include "audio/plugins/tests/pluginhost.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace plugintest;

namespace {

// Creates wrappers from bundle paths, sends them messages through the kernel and checks
// attributes, posted errors, processed buffers, MIDI queues and the cache file. Tests that need a
// ready wrapper take it from the fixture; those about refusals and the cache make and free their
// own, because creation is what they examine. The cache file in the preferences folder is shared,
// so tests that depend on its contents first remove, overwrite or fill it. posted searches for a
// fragment within the captured texts, which tells one refusal from another.
bool posted(const PostCapture &posts, const std::string &text)
{
    for (const auto &t : posts.texts())
        if (t.find(text) != std::string::npos)
            return true;
    return false;
}

// Adds nothing to the fixture; it gives the tests below their suite name.
class Wrapper : public WrapperTest {};

TEST_F(Wrapper, ReadsThePluginsPropertiesAtCreation)
{
    EXPECT_EQ(attr("acceptsmidi"), 1);
    EXPECT_EQ(attr("producesmidi"), 1);
    EXPECT_EQ(attr("haseditor"), 1);
    EXPECT_EQ(attr("issynth"), 0);
    EXPECT_EQ(attr("numinputs"), 2);
    EXPECT_EQ(attr("nummainoutputs"), 2);
    EXPECT_EQ(attr("presetcount"), 0);
    EXPECT_EQ(attr("listwindow"), 1);
    EXPECT_EQ(std::string(object_attr_getsym(x, gensym("title"))->name), built_bundle("VekTestGain"));
    double rect[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(x, gensym("windowrect"), 4, rect), 4);
    EXPECT_EQ(std::vector<double>(rect, rect + 4), (std::vector<double>{0, 0, 500, 200}));
    // Three valid numbers are offered where the attribute takes four, so the refusal is about the
    // count and not about the atoms.
    atom three[3];
    for (auto &a : three)
        atom_setfloat(&a, 7);
    EXPECT_NE(object_attr_setvalueof(x, gensym("windowrect"), 3, three), VEK_ERR_NONE);
    // Starts as a non-null value so that the null checked afterwards proves that the method wrote
    // it.
    _hashtab *idtab = (_hashtab *)1;
    object_method(x, gensym("getidtab"), &idtab);
    EXPECT_EQ(idtab, nullptr);
    char *name = nullptr;
    object_method(x, gensym("getpluginname"), &name);
    EXPECT_STREQ(name, "VekTestGain");
    EXPECT_EQ((long)object_method(x, gensym("canclose")), 1);
}

TEST(WrapperCreation, RefusesBadFormatsAndMissingFiles)
{
    PostCapture posts;
    Owner *owner = owner_new();
    // The bundle is the good one each time, so the format name alone causes the refusal.
    for (const char *format : {"VST", "AudioUnit", "LV2"})
        EXPECT_EQ(wrapper_new(owner, built_bundle("VekTestGain"), format), nullptr) << format;
    EXPECT_TRUE(posted(posts, "VST: not a valid plug-in format"));
    EXPECT_TRUE(posted(posts, "AudioUnit: not a valid plug-in format"));
    // a missing identifier falls back to the name in the path, missing too
    EXPECT_EQ(wrapper_new(owner, "/nonexistent/Nothing.vst3", "VST3", "Nothing.vst3"), nullptr);
    EXPECT_TRUE(posted(posts, "Nothing.vst3: plugin file not found"));
    // any case finds the format; only the exact spelling has preset kinds
    auto *x = wrapper_new(owner, built_bundle("VekTestGain"), "vst3");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->presetinfo, nullptr);
    // Starts at 9 so that the 0 below must have been written by the method.
    short count = 9;
    t_fourcc types[2];
    symbol *exts[2];
    object_method(x, gensym("presetfiletypes"), types, exts, &count);
    EXPECT_EQ(count, 0);
    object_free(x);
    owner_free(owner);
}

TEST(WrapperCreation, RefusesBundlesOthersMayWriteAndOnesThatCrashOrDoNotLoad)
{
    vektest::TempFolder folder("vek-plugins");
    Owner *owner = owner_new();
    PostCapture posts;
    // writable by other users: named, not loaded
    vektest::TempFolder shared("vek-plugins");
    std::string open = copy_bundle(shared);
    std::string binary = open + "/Contents/x86_64-linux/VekTestGain.so";
    // In 0757 the group may read and execute but not write, while others may write: it is the
    // others' bit that this case is about.
    chmod(binary.c_str(), 0757);
    EXPECT_EQ(wrapper_new(owner, open), nullptr);
    EXPECT_TRUE(posted(posts, binary + ": refusing to load"));
    // crashes while scanned: the host goes on, the file is on the bad list
    std::string crash = copy_bundle(folder, "CrashScan");
    EXPECT_EQ(wrapper_new(owner, crash, "VST3", "CrashScan.vst3"), nullptr);
    // Signal 6 is SIGABRT, raised by the abort in the CrashScan binary's factory function.
    EXPECT_TRUE(posted(posts, crash + ": the plug-in crashed (signal 6) while scanned"));
    // The crash must also be recorded on disk, not only posted.
    EXPECT_NE(vektest::read_file(cache_path()).find("BLACKLISTED id=\"" + crash + "\""), std::string::npos);
    // cached, then its binary damaged: fails to instantiate, no object
    std::string good = copy_bundle(folder, "VekTestGain");
    juce::OwnedArray<juce::PluginDescription> found;
    auto *format = jpluginwrapper_getnamedformat(gensym("VST3"), nullptr);
    // Scanning and caching by hand while the bundle is still whole gives the wrapper a description
    // to find, so the failure below comes from creating the instance and not from the scan.
    ASSERT_TRUE(jpluginwrapper_scan(*format, good, found));
    ASSERT_EQ(found.size(), 1);
    jpluginwrapper_adddescriptiontoxmlfile(*format, *found[0]);
    // Truncating a file inside the bundle does not alter the modification time of the bundle
    // folder itself, so the cached description still counts as current.
    std::ofstream(good + "/Contents/x86_64-linux/VekTestGain.so", std::ios::trunc) << "not a library";
    EXPECT_EQ(wrapper_new(owner, good), nullptr);
    EXPECT_TRUE(posted(posts, "VekTestGain.vst3 (format VST3): failed to instantiate, error: "));
    owner_free(owner);
}

} // namespace

namespace {

// The cache file's text with one attribute of its one plug-in changed.
void edit_cache(const std::string &attribute, const std::string &value)
{
    auto xml = juce::parseXML(juce::File(cache_path()));
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_NE(xml, nullptr);
    for (auto *p : xml->getChildWithTagNameIterator("PLUGIN"))
        p->setAttribute(juce::String(attribute), juce::String(value));
    ASSERT_TRUE(xml->writeTo(juce::File(cache_path())));
}

TEST(WrapperCache, TheFirstLoadWritesTheCacheWhichLaterLoadsTakeUntilTheBundleChanges)
{
    vektest::TempFolder folder("vek-plugins");
    std::string bundle = copy_bundle(folder);
    // With no cache left over, the entry read below can only come from this load.
    std::remove(cache_path().c_str());
    Owner *owner = owner_new();
    auto *x = wrapper_new(owner, bundle);
    ASSERT_NE(x, nullptr);
    object_free(x);
    auto xml = juce::parseXML(juce::File(cache_path()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("KNOWNPLUGINS"));
    EXPECT_EQ(xml->getNumChildElements(), 1);
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("file"), juce::String(bundle));
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("name"), "VekTestGain");
    // Both values are kept for the end of the test: a new scan must bring the first one back and
    // change the second.
    juce::String scanned = xml->getChildElement(0)->getStringAttribute("descriptiveName");
    juce::String filetime = xml->getChildElement(0)->getStringAttribute("fileTime");
    // a description marked in the cache is taken from there, and not added again
    edit_cache("descriptiveName", "FromTheCache");
    x = wrapper_new(owner, bundle);
    ASSERT_NE(x, nullptr);
    object_free(x);
    xml = juce::parseXML(juce::File(cache_path()));
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("descriptiveName"), "FromTheCache");
    // the bundle changed on disk: scanned again, and the cache holds the new description
    juce::File(bundle).setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5));
    x = wrapper_new(owner, bundle);
    ASSERT_NE(x, nullptr);
    object_free(x);
    xml = juce::parseXML(juce::File(cache_path()));
    ASSERT_EQ(xml->getNumChildElements(), 1);
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("descriptiveName"), scanned);
    // The bundle's time was moved five seconds ahead, so the new stamp differs from the first
    // however quickly the test runs.
    EXPECT_NE(xml->getChildElement(0)->getStringAttribute("fileTime"), filetime);
    owner_free(owner);
}

TEST(WrapperCache, ADamagedCacheReadsAsEmptyAndIsWrittenWholeAgain)
{
    // The last text is well-formed XML under another root tag, so parsing alone is not enough to
    // accept a cache, and its PLUGIN child must not survive into the rewritten file.
    for (const char *damage : {"", "<KNOWNPLUGINS><PLUGIN name=", "\xff\xfe\x00garbage", "<OTHER><PLUGIN/></OTHER>"}) {
        std::ofstream(cache_path(), std::ios::trunc) << damage;
        Owner *owner = owner_new();
        auto *x = wrapper_new(owner, built_bundle("VekTestGain"));
        ASSERT_NE(x, nullptr) << damage;
        object_free(x);
        owner_free(owner);
        auto xml = juce::parseXML(juce::File(cache_path()));
        ASSERT_NE(xml, nullptr) << damage;
        // Exactly one entry: the plug-in just loaded, with nothing carried over from the damaged
        // text.
        EXPECT_EQ(xml->getNumChildElements(), 1) << damage;
    }
}

TEST(WrapperCache, ALookupByAnIdThatMatchesNothingCachedFindsNothing)
{
    auto *format = jpluginwrapper_getnamedformat(gensym("VST3"), nullptr);
    std::string bundle = built_bundle("VekTestGain");
    Owner *owner = owner_new();
    auto *x = wrapper_new(owner, bundle);
    ASSERT_NE(x, nullptr);
    // The id is read before the wrapper is freed; creating the wrapper also made sure that the
    // cache holds an entry for this bundle.
    int uid = (int)x->uniqueid;
    object_free(x);
    owner_free(owner);
    // An id of 0 accepts the entry for the bundle, and so does its real id. One more than the real
    // id finds nothing, although the path still matches.
    EXPECT_NE(jpluginwrapper_getdescriptionfromxmlfile(*format, bundle, "", 0), nullptr);
    EXPECT_NE(jpluginwrapper_getdescriptionfromxmlfile(*format, bundle, "", uid), nullptr);
    EXPECT_EQ(jpluginwrapper_getdescriptionfromxmlfile(*format, bundle, bundle, uid + 1), nullptr);
    // The string ends in the hash of the file text and the id, both in hexadecimal, so 255 appears
    // as ff.
    EXPECT_EQ(jpluginwrapper_createidentifierstring(format, "abc", 255),
              "-" + juce::String::toHexString(juce::String("abc").hashCode()) + "-ff");
}

/* ---- processing ---- */

struct Queues {
    // Each queue has room for 64 records, and the record size given here must be that of the type
    // pushed and popped, since the queues only see raw memory.
    Queues() : in(lockfreequeue_new(64, sizeof(t_pluginmidi))), out(lockfreequeue_new(64, sizeof(t_pluginmidi))) {}
    ~Queues()
    {
        lockfreequeue_free(in);
        lockfreequeue_free(out);
    }
    // Pops until the queue reports a failure, which empties it: a second call returns nothing
    // unless more was pushed in between.
    std::vector<t_pluginmidi> drain()
    {
        std::vector<t_pluginmidi> got;
        t_pluginmidi r;
        while (lockfreequeue_pop(out, &r) == 0)
            got.push_back(r);
        return got;
    }
    _lockfreequeue *in, *out;
};

// The fixture's fn casts a looked-up method to these types. Nothing checks the cast, so a
// signature here has to change together with the method it stands for.
typedef void (*perform64fn)(t_jpluginwrapper *, double **, long, long, _lockfreequeue *, _lockfreequeue *);
typedef void (*setparameterfn)(t_jpluginwrapper *, long, double);

TEST_F(Wrapper, PerformBeforePrepareTouchesNeitherBuffersNorQueues)
{
    std::vector<double> l(64, 1.0), r(64, 1.0);
    double *channels[2] = {l.data(), r.data()};
    Queues q;
    t_pluginmidi note{{0x90, 60, 100, 0}, 3};
    lockfreequeue_push(q.in, &note);
    // A gain of 0.5 makes any processing visible: samples that had been touched would no longer be
    // 1.0.
    fn<setparameterfn>("setparameter")(x, 0, 0.5);
    fn<perform64fn>("perform64")(x, channels, 2, 64, q.in, q.out);
    EXPECT_EQ(l, std::vector<double>(64, 1.0));
    EXPECT_EQ(lockfreequeue_count(q.in), 1);
    EXPECT_EQ(lockfreequeue_count(q.out), 0);
}

TEST_F(Wrapper, Perform64AppliesTheGainInPlaceAndEchoesMidiWithItsOffsets)
{
    // The last argument asks for double precision, which usingperform64 then reports.
    object_method(x, gensym("prepare"), (void *)48000, (void *)64, (void *)1);
    EXPECT_EQ((long)object_method(x, gensym("canperform64")), 1);
    EXPECT_EQ((long)object_method(x, gensym("usingperform64")), 1);
    fn<setparameterfn>("setparameter")(x, 0, 0.5);
    // The channels start with different values, so a mix-up between them would show: 1.0 becomes
    // 0.5 and -0.5 becomes -0.25.
    std::vector<double> l(64, 1.0), r(64, -0.5);
    double *channels[2] = {l.data(), r.data()};
    Queues q;
    t_pluginmidi events[] = {{{0x90, 60, 100, 0}, 3}, {{0xC5, 7, 0, 0}, 20}, {{0xF8, 0, 0, 0}, 30}, {{0x80, 60, 0, 0}, 40}};
    for (auto &e : events)
        lockfreequeue_push(q.in, &e);
    fn<perform64fn>("perform64")(x, channels, 2, 64, q.in, q.out);
    EXPECT_EQ(l, std::vector<double>(64, 0.5));
    EXPECT_EQ(r, std::vector<double>(64, -0.25));
    // VST3 carries no timing clock: the others come back, in order, at their offsets
    const t_pluginmidi echoed[] = {events[0], events[1], events[3]};
    auto got = q.drain();
    ASSERT_EQ(got.size(), std::size(echoed));
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].bytes[0], echoed[i].bytes[0]) << i;
        EXPECT_EQ(got[i].bytes[1], echoed[i].bytes[1]) << i;
        EXPECT_EQ(got[i].offset, echoed[i].offset) << i;
        EXPECT_EQ(got[i].bytes[3], 0) << i;
    }
    // The mark that a perform is running must be cleared again by the time the call returns.
    EXPECT_EQ(x->inperform, 0);
}

typedef void (*performfn)(t_jpluginwrapper *, float **, long, long, _lockfreequeue *, _lockfreequeue *);

TEST_F(Wrapper, PerformInSinglePrecisionAfterAPrepareWithoutTheFlag)
{
    // A 0 as the last argument selects single precision, so the block goes through perform with
    // float buffers.
    object_method(x, gensym("prepare"), (void *)44100, (void *)32, (void *)0);
    EXPECT_EQ((long)object_method(x, gensym("usingperform64")), 0);
    fn<setparameterfn>("setparameter")(x, 0, 0.5);
    std::vector<float> l(32, 1.0f), r(32, 1.0f);
    float *channels[2] = {l.data(), r.data()};
    // Null queues are allowed and mean a block without MIDI.
    fn<performfn>("perform")(x, channels, 2, 32, nullptr, nullptr);
    EXPECT_EQ(l, std::vector<float>(32, 0.5f));
    // the sample rate and size again keep the precision
    object_method(x, gensym("setsamplerateandvectorsize"), (void *)48000, (void *)32);
    EXPECT_EQ((long)object_method(x, gensym("usingperform64")), 0);
}

// For channel messages the upper half of the status byte decides the length, so 0xD0 and 0xDF both
// give two bytes. From 0xF0 up the whole byte decides: 0xF8 gives one and 0xF2 gives three.
TEST(WrapperMidi, RecordsBecomeEventsOfTheLengthTheirStatusTells)
{
    const struct {
        unsigned char status;
        int bytes;
    } cases[] = {{0xF8, 1}, {0xFC, 1}, {0xF2, 3}, {0xC5, 2}, {0xD0, 2}, {0xDF, 2}, {0xBF, 3}, {0x90, 3}, {0xE0, 3}};
    Queues q;
    t_int32 offset = 0;
    for (const auto &c : cases) {
        // Rising offsets give each record a position of its own, so the buffer, which is ordered
        // by time, keeps the order of the table and the index doubles as the expected position.
        t_pluginmidi r{{c.status, 1, 2, 0}, offset++};
        lockfreequeue_push(q.in, &r);
    }
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 1, (juce::uint8)1), 0); // emptied first
    jpluginwrapper_midiin(q.in, midi);
    // Nine records went in; a count of ten would mean that the note added beforehand was still
    // there.
    ASSERT_EQ(midi.getNumEvents(), (int)std::size(cases));
    size_t i = 0;
    for (const auto meta : midi) {
        EXPECT_EQ(meta.numBytes, cases[i].bytes) << std::hex << (int)cases[i].status;
        EXPECT_EQ(meta.data[0], cases[i].status);
        EXPECT_EQ(meta.samplePosition, (int)i);
        i++;
    }
    EXPECT_EQ(lockfreequeue_count(q.in), 0);
}

} // namespace

namespace {

TEST(WrapperCache, AdditionsWriteWhatTheToolkitsOwnListWouldWrite)
{
    // The file has to start out absent, because the mirror list it is compared with starts empty.
    std::remove(cache_path().c_str());
    auto *format = jpluginwrapper_getnamedformat(gensym("VST3"), nullptr);
    // The name contains angle brackets, an ampersand and quotes, so the comparison also covers the
    // escaping. Path and id depend on i alone: a second description with the same i is the same
    // plug-in, even in another category.
    auto description = [](int i, const char *category) {
        juce::PluginDescription d;
        d.name = "Plug-in <" + juce::String(i) + "> & \"more\"";
        d.pluginFormatName = "VST3";
        d.category = category;
        d.fileOrIdentifier = "/plugins/P" + juce::String(i) + ".vst3";
        d.uniqueId = d.deprecatedUid = i + 1;
        return d;
    };
    juce::KnownPluginList mirror;
    // new ones, one replaced in place, and a bad file on the list
    const struct {
        int plugin;
        const char *category;
    } additions[] = {{1, "Fx"}, {2, "Fx"}, {3, "Fx"}, {2, "Delay"}, {4, "Fx"}};
    for (const auto &a : additions) {
        jpluginwrapper_adddescriptiontoxmlfile(*format, description(a.plugin, a.category));
        mirror.addType(description(a.plugin, a.category));
        // The whole text is compared after every addition, so a difference in order, spacing or
        // escaping shows at the step that causes it. The fourth step replaces plug-in 2 and must
        // leave it between 1 and 3.
        EXPECT_EQ(juce::File(cache_path()).loadFileAsString(), mirror.createXml()->toString()) << a.plugin;
    }
    mirror.addToBlacklist("/plugins/bad.vst3");
    EXPECT_EQ(jpluginwrapper_listtext(mirror, {}).contains("<BLACKLISTED id=\"/plugins/bad.vst3\"/>"), true);
    juce::KnownPluginList empty;
    // Lists without any plug-in are edge cases of their own: here the root has no children, and
    // further down only a bad file.
    EXPECT_EQ(jpluginwrapper_listtext(empty, {}), empty.createXml()->toString());
    juce::KnownPluginList onlybad;
    onlybad.addToBlacklist("/plugins/bad.vst3");
    EXPECT_EQ(jpluginwrapper_listtext(onlybad, {}), onlybad.createXml()->toString());
    // Removes the invented plug-ins so that other tests do not find them in the shared cache.
    std::remove(cache_path().c_str());
}

} // namespace
