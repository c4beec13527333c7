// Parameter maps: readable source names, the MIDI and key router, the
// evaluation of events, the store's undo steps and how it follows its
// parameters, the patcher document, mapping files and the mappings box.
#include "parameters/tests/paramfixture.h"
#include "parameters/core/paramapi.h"
#include "parameters/mapping/parammap.h"
#include "parameters/mapping/parammapwindow.h"
#include "patcher/controller/attributeflags.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/files/path.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/atoms.h"
#include "tests/support/tempfolder.h"
#include "kernel/midi/sysmidi.h"
#include "kernel/time/sched.h"
#include "patcher/headless_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace ptest;

std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

const char *str(symbol *s) { return s ? s->name : "(null)"; }

// Strips white space so that the expected texts do not depend on the writer's layout. Spaces
// inside strings go too, so a name with a space would compare without it. A handle is a pointer to
// a pointer, hence the test of both levels.
std::string json(_dictionary *d)
{
    _jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string s = h && *h ? *h : "";
    object_free(w);
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; }), s.end());
    return s;
}

// A patcher of three parameters: "level" (Float 0 to 1), "gain" (Float 0
// to 10) and "mode" (Enum of four, 0 to 3).
struct Mapped {
    // The extra text goes in as a further member of the patcher, before the last brace but one. It
    // must be there before the load, because a saved map is read with the document.
    Mapped(const std::string &more = "")
    {
        std::vector<std::string> boxes = {
            param_box("obj-1", "flonum", named("level", "\"parameter_mmax\": 1")),
            param_box("obj-2", "flonum", named("gain", "\"parameter_mmax\": 10")),
            param_box("obj-3", "number",
                      named("mode", "\"parameter_type\": 2, \"parameter_enum\": [\"a\", \"b\", \"c\", \"d\"]"))};
        std::string doc = document(boxes);
        if (!more.empty())
            doc.insert(doc.rfind('}', doc.size() - 2), ", " + more);
        p = load(doc);
        map = parameter_map_get(p, 1);
        c = (_jpatchercontroller *)jpatcher_get_controller(p);
    }
    ~Mapped() { object_free(p); }
    // Zeroing first leaves steps, pickup, relative and trigger off. Scale is an exponent, so it
    // needs 1 to leave the input as it is. The Scale test clears fresh when it supplies a last
    // input by hand.
    t_parameter_mapinfo record(const char *type, const char *src, const char *dst, double min = 0, double max = 1)
    {
        t_parameter_mapinfo r = {};
        r.patcher = (object *)p;
        r.srctype = gensym(type);
        r.srcname = gensym(src);
        r.dstname = gensym(dst);
        r.min = min;
        r.max = max;
        r.scale = 1;
        r.active = 1;
        r.fresh = 1;
        return r;
    }
    // The assertion leaves only this helper when it fails, not the calling test. The record ends
    // with the call, so later changes go to the stored one through at().
    void map_(const char *type, const char *src, const char *dst, double min = 0, double max = 1)
    {
        t_parameter_mapinfo r = record(type, src, dst, min, max);
        ASSERT_EQ(parameter_map_docreate(map, &r), 0);
    }
    // A mapping is found by source type and destination, so one parameter can hold a MIDI and a
    // key mapping side by side, but one of each type. What comes back is the stored record: tests
    // write to its fields directly.
    t_parameter_mapinfo *at(const char *type, const char *dst)
    {
        return parameter_map_lookup_dst(map, gensym(type), gensym(dst));
    }
    // The getter is offered room for one atom. A failure gives NAN, which equals no number, so a
    // wrong parameter name fails the check instead of passing as 0.
    double value(const char *name)
    {
        atom a;
        atom *av = &a;
        long ac = 1;
        return parameter_api_getvalue(p, gensym(name), &ac, &av) == VEK_ERR_NONE ? atom_getfloat(av) : NAN;
    }
    void set(const char *name, double v)
    {
        atom a;
        atom_setfloat(&a, v);
        parameter_api_setvalue(p, gensym(name), 1, &a);
    }
    std::string saved_map()
    {
        _dictionary *d = dictionary_new();
        parameter_map_appendtodictionary(p, d);
        std::string s = json(d);
        object_free(d);
        return s;
    }
    _jpatcher *p;
    t_parameter_map *map;
    _jpatchercontroller *c;
};

// Calls the router directly with one event: kind 0 is a note off, 1 a note on, 3 a controller.
// Channels count from 0 here, as in source names. Letter 1 goes with "1.port" in a source name,
// and letter 0 stands for no port.
void midi(long kind, long d1, long d2, long channel = 0, long letter = 1)
{
    _midi_eventnotification e = {kind, d1, d2, channel, gensym("port a"), letter};
    parameter_map_global_midievent(&e);
}

TEST(ParamMap, ReadableNamesParseBackAndRefuseWhatDoesNotFit)
{
    _jpatcher *empty = load(document({}));
    ASSERT_NE(parameter_map_get(empty, 1), nullptr);   // the classes are up
    object_free(empty);
    // Readable names count channels from 1 and source names from 0, so "CC#7/2" gives "1.chan".
    // The channel may be left out, but the capital "BEND" alone is refused while "bend" passes.
    // Note 128, channel 321, a capital port letter and a number too long for an integer are
    // refused, not clipped.
    struct {
        const char *readable;
        const char *srcname;   // null: does not parse
    } midi_parse[] = {
        {"NOTE#60", "60.note.0.chan.midi"},
        {"NOTE#60/321", nullptr},
        {"NOTE#128", nullptr},
        {"CC#7/2", "7.ctrl.1.chan.midi"},
        {"CC14#7/1/b", "7.ctrl14.0.chan.2.port.midi"},
        {"CC#7/1/B", nullptr},
        {"BEND/3", "bend.2.chan.midi"},
        {"bend", "bend.0.chan.midi"},
        {"BEND", nullptr},
        {"NOTE#99999999999999999999999999/1", nullptr},
        {"", nullptr},
    };
    for (const auto &c : midi_parse)
        EXPECT_STREQ(str(parameter_map_source_midi_setreadablename(gensym(c.readable))),
                     c.srcname ? c.srcname : "(null)")
            << c.readable;
    struct {
        const char *srcname;
        const char *readable;
    } midi_read[] = {
        {"60.note.0.chan.1.port.midi", "NOTE#60/1/a"},
        {"7.ctrl.15.chan.midi", "CC#7/16"},
        {"7.ctrl14.0.chan.midi", "CC14#7/1"},
        {"bend.2.chan.2.port.midi", "BEND/3/b"},
    };
    for (const auto &c : midi_read)
        EXPECT_STREQ(str(parameter_map_readablesrcname_fromsrcname(gensym("midi"), gensym(c.srcname))), c.readable);

    // The modifiers number is a sum: Cmd 1, Shift 2, and 12 for Ctrl with Alt, so 3 reads
    // "Cmd+Shift". A code without that part is shown as a capital. Text of no known form comes
    // back unchanged, while an unknown code gives an empty name.
    struct {
        const char *srcname;
        const char *readable;
    } key_read[] = {
        {"0.modifiers.-7.code.key", "<backspace>"},
        {"3.modifiers.-7.code.key", "Cmd+Shift+<backspace>"},
        {"12.modifiers.-2.code.key", "Ctrl+Alt+<space>"},
        {"1.modifiers.120.code.key", "Cmd+x"},
        {"120.code.key", "X"},
        {"32.char.key", "<space>"},
        {"97.char.key", "a"},
        {"nonsense", "nonsense"},
        {"0.modifiers.-999.code.key", ""},
    };
    for (const auto &c : key_read)
        EXPECT_STREQ(str(parameter_map_source_key_getreadablename(gensym(c.srcname))), c.readable) << c.srcname;
    // A bare letter becomes a character name, and the same letter with modifiers a code name: "x"
    // gives 120 as char, "Cmd+Shift+x" gives 120 as code with modifiers 3.
    struct {
        const char *readable;
        const char *srcname;
    } key_parse[] = {
        {"<backspace>", "0.modifiers.-7.code.key"},
        {"<enter>", "10.char.key"},
        {"x", "120.char.key"},
        {"Cmd+Shift+x", "3.modifiers.120.code.key"},
        {"", nullptr},
    };
    for (const auto &c : key_parse)
        EXPECT_STREQ(str(parameter_map_source_key_setreadablename(gensym(c.readable))), c.srcname ? c.srcname : "(null)")
            << c.readable;
    // an overlong middle part is cut at its width, never past the buffer
    std::string longname = "1." + std::string(4000, 'q') + ".key";
    EXPECT_STREQ(str(parameter_map_source_key_getreadablename(gensym(longname.c_str()))), longname.c_str());
}

TEST(ParamMap, TheRouterPairsFourteenBitControllersFromOnePort)
{
    Mapped m;
    m.map_("midi", "7.ctrl14.0.chan.1.port.midi", "level");
    // Controller 39 is 7 + 32, the low half of the pair. Mapping it separately shows where each
    // low byte goes: to the pair when a high byte came just before, else to "gain".
    m.map_("midi", "39.ctrl.0.chan.1.port.midi", "gain", 0, 10);
    m.map_("midi", "60.note.0.chan.1.port.midi", "mode", 0, 3);

    midi(3, 7, 100);
    midi(3, 39, 5);
    EXPECT_NEAR(m.value("level"), (100 * 128 + 5) / 16383.0, 1e-9);
    EXPECT_DOUBLE_EQ(m.value("gain"), 0);   // the LSB went to the pair

    // the channel is not compared; a controller of 96 or more breaks the pair
    midi(3, 7, 0, 0);
    midi(3, 39, 127, 1);
    EXPECT_NEAR(m.value("level"), 127 / 16383.0, 1e-9);
    midi(3, 7, 100);
    // Controller 100 stands between the halves, so the waiting high byte is dropped and 39 counts
    // as a plain controller: 127 moves "gain" to 10 and "level" stays.
    midi(3, 100, 1);
    midi(3, 39, 127);
    EXPECT_DOUBLE_EQ(m.value("gain"), 10);
    EXPECT_NEAR(m.value("level"), 127 / 16383.0, 1e-9);

    // a note: press to max ("Toggle" from min), note off and velocity 0 release
    midi(1, 60, 90);
    EXPECT_DOUBLE_EQ(m.value("mode"), 3);
    // Both forms of release, a note off and a note on of velocity 0. If just one of them counted
    // as a press, the toggle would swing "mode" back to 0.
    midi(0, 60, 64);
    midi(1, 60, 0);
    EXPECT_DOUBLE_EQ(m.value("mode"), 3);

    // bytes of kinds the router drops, a lone LSB and ports without a number leave the maps whole
    for (long kind : {2, 4, 5, 7, -1, 99})
        midi(kind, 7, 1);
    // Without a port the event does not fit the "1.port" in the mapping of controller 39;
    // otherwise its 0 would pull "gain" down from 10.
    midi(3, 39, 0, 0, 0);
    midi(3, 255, 255, 0, 1);
    EXPECT_EQ(parameter_map_mapcount_forsource(m.p, gensym("midi")), 3);
    EXPECT_DOUBLE_EQ(m.value("gain"), 10);
}

// The event for x is looked up as "0.modifiers.120.code.key" first, and a match ends the search.
// With modifiers 2 the code name changes and finds nothing, so "120.char.key" gets its turn.
TEST(ParamMap, KeysFireTheirCodeNameBeforeTheirCharacter)
{
    Mapped m;
    m.map_("key", "0.modifiers.120.code.key", "level");
    m.map_("key", "120.char.key", "mode", 0, 3);
    parameter_map_global_key('x', 'x', 0, 'x', 1);
    EXPECT_DOUBLE_EQ(m.value("level"), 1);   // Toggle from min
    EXPECT_DOUBLE_EQ(m.value("mode"), 0);    // the code's mapping handled it
    parameter_map_global_key('x', 'x', 2, 'x', 1);   // with Shift only the character is mapped
    EXPECT_DOUBLE_EQ(m.value("mode"), 3);
}

TEST(ParamMap, EvaluationFollowsRangeExponentStepsAndTriggers)
{
    t_parameter_mapinfo r = {};
    r.min = 0;
    r.max = 1;
    r.scale = 1;
    // Four steps round to quarters: 0.6 * 4 = 2.4 gives 2/4, and 0.9 * 4 = 3.6 gives 4/4. Zero
    // steps mean no rounding. A single step answers with the maximum even for 0.01, which rounding
    // would send to 0. An exponent of 2 turns 0.5 into 0.25, and 1e-17 must come out as a true
    // zero, since EXPECT_DOUBLE_EQ leaves no room for it.
    struct {
        long steps;
        double scale;
        double in;
        double out;
    } continuous[] = {{4, 1, 0.6, 0.5}, {4, 1, 0.9, 1.0}, {0, 2, 0.5, 0.25}, {1, 1, 0.01, 1}, {0, 1, 1e-17, 0}};
    for (const auto &c : continuous) {
        r.steps = c.steps;
        r.scale = c.scale;
        EXPECT_DOUBLE_EQ(parameter_map_default_mapping(&r, c.in), c.out) << c.steps << " " << c.scale << " " << c.in;
    }

    Mapped m;
    // Cycle on an enum: up from 0 to 3 and round, down from 3 to 0 and round
    for (auto [min, max, expected] : {std::tuple<double, double, std::vector<double>>{0, 3, {1, 2, 3, 0, 1}},
                                      {3, 0, {2, 1, 0, 3, 2}}}) {
        m.set("mode", min);
        // This record is not put in the map; the trigger function reads the current value of the
        // parameter it names. It returns the next value without writing it, so the loop sets it
        // before the next press.
        t_parameter_mapinfo cyc = m.record("key", "1.char.key", "mode", min, max);
        cyc.trigger = 2;
        for (double want : expected) {
            double out = -1;
            ASSERT_EQ(parameter_map_default_trigger(&cyc, 1, &out), 0);
            EXPECT_DOUBLE_EQ(out, want);
            m.set("mode", out);
            EXPECT_EQ(parameter_map_default_trigger(&cyc, 0, &out), -1);   // a release: nothing
        }
    }
    // Momentary Switch: max on press, min on release; Toggle flips, ignores release
    t_parameter_mapinfo sw = m.record("key", "1.char.key", "gain", 2, 8);
    sw.trigger = 1;
    double out = 0;
    parameter_map_default_trigger(&sw, 1, &out);
    EXPECT_DOUBLE_EQ(out, 8);
    parameter_map_default_trigger(&sw, 0, &out);
    EXPECT_DOUBLE_EQ(out, 2);
    sw.trigger = 0;
    // Toggle decides by the parameter's present value, which the calls above did not change. At
    // min it goes to max.
    m.set("gain", 2);
    parameter_map_default_trigger(&sw, 1, &out);
    EXPECT_DOUBLE_EQ(out, 8);
    EXPECT_EQ(parameter_map_default_trigger(&sw, 0, &out), -1);
}

TEST(ParamMap, PickupWaitsForTheControlAndScaleMovesInProportion)
{
    Mapped m;
    m.map_("midi", "1.ctrl.0.chan.midi", "level");
    m.at("midi", "level")->pickup = 1;
    m.set("level", 0.5);
    auto cc = [](long v) { midi(3, 1, v, 0, 0); };
    // 10/127 and 20/127 are about 0.08 and 0.16: neither is near 0.5, and the move between them
    // does not pass it.
    cc(10);
    cc(20);
    EXPECT_DOUBLE_EQ(m.value("level"), 0.5);   // far below: ignored
    cc(63);                                     // within 2/128 of 0.5
    EXPECT_NEAR(m.value("level"), 63 / 127.0, 1e-9);
    m.set("level", 0.2);
    // From 63/127, about 0.50, to 100/127, about 0.79, the control moves away from 0.2 and is
    // ignored. The next message, about 0.08, lies on the other side of 0.2, so it counts as picked
    // up although it is not close.
    cc(100);
    EXPECT_NEAR(m.value("level"), 0.2, 1e-9);
    cc(10);   // crossed the parameter's position between two messages
    EXPECT_NEAR(m.value("level"), 10 / 127.0, 1e-9);

    // Scale: down from 0.8 to 0.6 with the parameter at 0.4 gives 0.3
    m.at("midi", "level")->pickup = 2;
    m.set("level", 0.4);
    t_parameter_mapinfo *r = m.at("midi", "level");
    // A last input of 0.8 and a cleared fresh stand for an earlier message. The control keeps 0.6
    // / 0.8 = 0.75 of its height above the bottom, and so does the parameter: 0.75 * 0.4 = 0.3.
    r->lastinput = 0.8;
    r->fresh = 0;
    // Built by hand and given to the map without the router, since no 7-bit value gives exactly
    // 0.6: 76/127 is about 0.598.
    t_parameter_map_sourceevent e = {gensym("midi"), gensym("1.ctrl.0.chan.midi"), nullptr, 76, 0.6, nullptr, 2, 0};
    parameter_map_event(m.map, &e);
    EXPECT_NEAR(m.value("level"), 0.3, 1e-9);
}

TEST(ParamMap, RelativeModesStepFromTheCurrentValue)
{
    Mapped m;
    m.map_("midi", "2.ctrl.0.chan.midi", "gain", 0, 10);
    t_parameter_mapinfo *r = m.at("midi", "gain");
    r->flags = 2;
    r->relative = 2;   // offset 64
    // The steps come from a table and are not even: +2 (66 - 64) moves the value by 0.4, 4% of the
    // range of 10, and -1 (63 - 64) by 0.1, or 1%.
    m.set("gain", 5);
    midi(3, 2, 66, 0, 0);
    EXPECT_NEAR(m.value("gain"), 5.4, 1e-9);
    midi(3, 2, 63, 0, 0);
    EXPECT_NEAR(m.value("gain"), 5.3, 1e-9);
    midi(3, 2, 80, 0, 0);   // outside the table: nothing
    EXPECT_NEAR(m.value("gain"), 5.3, 1e-9);
    r->relative = 1;   // two's complement
    // In two's complement of 7 bits 127 is -1, so this is the same step down as 63 made above;
    // read with the offset of 64 it would be +63.
    midi(3, 2, 127, 0, 0);
    EXPECT_NEAR(m.value("gain"), 5.2, 1e-9);
}

TEST(ParamMap, MappingAgainFromOneTypeReplacesInOneUndoStep)
{
    Mapped m;
    ASSERT_NE(m.c, nullptr);
    m.map_("midi", "1.ctrl.0.chan.midi", "level");
    m.map_("key", "97.char.key", "level");
    // Same type and destination as the first mapping, so it takes its place: a delete and a create
    // in one undo step. Hence a single undo brings back controller 1 with its old range, not an
    // empty slot.
    m.map_("midi", "2.ctrl.0.chan.midi", "level", 0.2, 0.8);
    EXPECT_STREQ(str(m.at("midi", "level")->srcname), "2.ctrl.0.chan.midi");
    EXPECT_TRUE(parameter_map_ismapped(m.p, gensym("key"), gensym("level")));   // another type stays
    EXPECT_STREQ(jpatchercontroller_topundocategory(m.c)->name, "parameter_map");
    jpatchercontroller_undo(m.c);
    EXPECT_STREQ(str(m.at("midi", "level")->srcname), "1.ctrl.0.chan.midi");
    EXPECT_DOUBLE_EQ(m.at("midi", "level")->max, 1);
    jpatchercontroller_redo(m.c);
    EXPECT_STREQ(str(m.at("midi", "level")->srcname), "2.ctrl.0.chan.midi");

    // an update that changes only "active" or "flags" makes no step
    t_parameter_mapinfo before = *m.at("midi", "level"), after = before;
    after.active = 0;
    after.flags = 1;
    EXPECT_EQ(parameter_map_updatemap(m.p, &before, &after), -1);
    after = before;
    after.min = 0.5;
    EXPECT_EQ(parameter_map_updatemap(m.p, &before, &after), 0);
    EXPECT_DOUBLE_EQ(m.at("midi", "level")->min, 0.5);
    jpatchercontroller_undo(m.c);
    EXPECT_DOUBLE_EQ(m.at("midi", "level")->min, 0.2);

    // a source text that does not parse keeps the old source
    EXPECT_EQ(parameter_map_updatesrcdst(m.p, m.at("midi", "level"), gensym("CC#900"), 0, nullptr), -1);
    EXPECT_STREQ(str(m.at("midi", "level")->srcname), "2.ctrl.0.chan.midi");
    EXPECT_EQ(parameter_map_updatesrcdst(m.p, m.at("midi", "level"), gensym("CC#9/2"), 0, nullptr), 0);
    EXPECT_STREQ(str(m.at("midi", "level")->srcname), "9.ctrl.1.chan.midi");
    jpatchercontroller_undo(m.c);   // one step: the delete and the create
    EXPECT_STREQ(str(m.at("midi", "level")->srcname), "2.ctrl.0.chan.midi");

    // deleting one of two destinations of a source keeps the other
    m.map_("midi", "2.ctrl.0.chan.midi", "gain", 0, 10);
    EXPECT_EQ(parameter_map_deletemap_forsource(m.p, gensym("midi"), gensym("level")), 0);
    EXPECT_EQ(parameter_map_deletemap_forsource(m.p, gensym("midi"), gensym("level")), 255);
    midi(3, 2, 127, 0, 0);
    EXPECT_DOUBLE_EQ(m.value("gain"), 10);
}

TEST(ParamMap, TheDocumentFormWritesOnlyWhatDiffers)
{
    Mapped m;
    EXPECT_EQ(m.saved_map(), "{}");   // an empty map writes no key
    m.map_("midi", "1.ctrl.0.chan.midi", "level");
    // Min and max are written even at 0 and 1, while scale, steps, active, pickup, relative and
    // trigger are left out at their defaults.
    EXPECT_EQ(m.saved_map(),
              "{\"parameter_map\":{\"midi\":{\"level\":{\"srcname\":\"1.ctrl.0.chan.midi\",\"min\":0.0,\"max\":1.0}}}}");
    t_parameter_mapinfo *r = m.at("midi", "level");
    r->scale = 2;
    r->steps = 3;
    r->active = 0;
    r->pickup = 1;
    _dictionary *d = parameter_mapinfo_todictionary(r, 0);
    EXPECT_EQ(json(d), "{\"srcname\":\"1.ctrl.0.chan.midi\",\"min\":0.0,\"max\":1.0,\"scale\":2.0,\"steps\":3.0,"
                       "\"active\":0,\"pickup\":1}");
    object_free(d);
    // an older "toggle" stands for "trigger"; no "srcname", no record
    d = dictionary_fromjson("{\"srcname\": \"1.char.key\", \"toggle\": 1}");
    // Type and destination are passed in because in the document they are the keys around the
    // record, not members of it. The result is a block of its own which the caller frees.
    t_parameter_mapinfo *read = parameter_mapinfo_fromdictionary((object *)m.p, gensym("key"), gensym("level"), d);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->trigger, 1u);
    sysmem_freeptr(read);
    object_free(d);
    d = dictionary_fromjson("{\"min\": 0}");
    EXPECT_EQ(parameter_mapinfo_fromdictionary((object *)m.p, gensym("key"), gensym("level"), d), nullptr);
    object_free(d);

    // the map travels with the patcher; unregistered types and unnamed records are dropped
    std::string saved = save(m.p);
    EXPECT_NE(saved.find("\"parameter_map\""), std::string::npos);
    Mapped again("\"parameter_map\": {\"midi\": {\"gain\": {\"srcname\": \"5.ctrl.0.chan.midi\", \"min\": 1, "
                 "\"max\": 2}, \"mode\": {\"min\": 0}}, \"laser\": {\"level\": {\"srcname\": \"x\"}}}");
    EXPECT_EQ(parameter_map_mapcount_forsource(again.p, gensym("midi")), 1);
    EXPECT_EQ(parameter_map_mapcount_forsource(again.p, gensym("laser")), 0);
    EXPECT_DOUBLE_EQ(again.at("midi", "gain")->max, 2);
}

TEST(ParamMap, MappingsFollowRenamesRangesAndDeletedBoxes)
{
    Mapped m;
    m.map_("midi", "1.ctrl.0.chan.midi", "gain", 2, 8);
    m.map_("key", "97.char.key", "gain", 10, 0);
    m.map_("midi", "2.ctrl.0.chan.midi", "level");

    set(param_of(m.p, "obj-2"), "parameter_longname", {vektest::AS("volume")});
    // Mappings are kept under the destination's name, so a rename has to move those of both source
    // types; the old name must find nothing.
    EXPECT_FALSE(parameter_map_ismapped(m.p, gensym("midi"), gensym("gain")));
    ASSERT_TRUE(parameter_map_ismapped(m.p, gensym("midi"), gensym("volume")));
    ASSERT_TRUE(parameter_map_ismapped(m.p, gensym("key"), gensym("volume")));

    // narrowing to 0..9: only the mapping that sticks out is reset, in its own orientation
    set(param_of(m.p, "obj-2"), "parameter_mmax", 9.0);
    // 2 to 8 lies inside 0 to 9 and stays. The key mapping ran from 10 down to 0: it becomes 9
    // down to 0, still falling, not 0 up to 9.
    EXPECT_DOUBLE_EQ(m.at("midi", "volume")->max, 8);
    EXPECT_DOUBLE_EQ(m.at("key", "volume")->min, 9);
    EXPECT_DOUBLE_EQ(m.at("key", "volume")->max, 0);
    set(param_of(m.p, "obj-2"), "parameter_mmax", 20.0);   // widening changes nothing
    EXPECT_DOUBLE_EQ(m.at("key", "volume")->min, 9);

    // a deleted box loses its mappings
    object_free(box(m.p, "obj-1"));
    EXPECT_FALSE(parameter_map_ismapped(m.p, gensym("midi"), gensym("level")));
    EXPECT_TRUE(parameter_map_ismapped(m.p, gensym("midi"), gensym("volume")));
}

TEST(ParamMap, MappingFilesTakeTheirExtensionAndLoadInOneStep)
{
    Mapped m;
    // mkdtemp writes the real name over the Xs, so this has to be an array of its own and not a
    // pointer to a literal.
    char folder[] = "/tmp/vekmapXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string plain = std::string(folder) + "/set";
    // This string hides the json function for the rest of the test. Saving replaces its extension,
    // giving "other.vekmap", while the bare "set" gets one added.
    std::string json = std::string(folder) + "/other.json";
    m.map_("midi", "1.ctrl.0.chan.midi", "gain", 0, 10);
    EXPECT_EQ(parameter_map_savemappings(m.p, gensym(plain.c_str())), 0);
    EXPECT_EQ(parameter_map_savemappings(m.p, gensym(json.c_str())), 0);
    EXPECT_EQ(access((plain + ".vekmap").c_str(), R_OK), 0);
    EXPECT_EQ(access((std::string(folder) + "/other.vekmap").c_str(), R_OK), 0);

    // a file naming an absent parameter: loading replaces the map, that one dropped, in one step
    std::string file = std::string(folder) + "/load.vekmap";
    std::ofstream(file) << "{\"parameter_map\": {\"midi\": {\"level\": {\"srcname\": \"3.ctrl.0.chan.midi\", "
                           "\"min\": 0, \"max\": 1}, \"absent\": {\"srcname\": \"4.ctrl.0.chan.midi\", \"min\": 0, "
                           "\"max\": 1}}}}";
    EXPECT_EQ(parameter_map_loadmappings(m.p, gensym(file.c_str())), 0);
    EXPECT_FALSE(parameter_map_ismapped(m.p, gensym("midi"), gensym("gain")));
    EXPECT_TRUE(parameter_map_ismapped(m.p, gensym("midi"), gensym("level")));
    EXPECT_FALSE(parameter_map_ismapped(m.p, gensym("midi"), gensym("absent")));
    // One undo restores the whole former map, so removing the old mappings and adding the loaded
    // ones share a step.
    jpatchercontroller_undo(m.c);
    EXPECT_TRUE(parameter_map_ismapped(m.p, gensym("midi"), gensym("gain")));
    EXPECT_FALSE(parameter_map_ismapped(m.p, gensym("midi"), gensym("level")));
    for (const char *f : {"/set.vekmap", "/other.vekmap", "/load.vekmap"})
        std::remove((std::string(folder) + f).c_str());
    rmdir(folder);
}

// The mappings box: "read" of a name not found asks the open dialog (answered
// here), and its "file" attribute, given later or in the box's text as a
// saved box has it, loads that file and keeps its name.
TEST(ParamMap, TheMappingsBoxAsksForAFileNotFoundAndLoadsItsFileAttribute)
{
    Mapped m;
    vektest::TempFolder tmp;
    std::ofstream(tmp.path("set.vekmap")) << "{\"parameter_map\": {\"midi\": {\"level\": {\"srcname\": "
                                             "\"3.ctrl.0.chan.midi\", \"min\": 0, \"max\": 1}}}}";
    AnsweringDialog dialog;
    dialog.name = "set.vekmap";
    dialog.place = folder_id(tmp.root());
    set_dialog_interface(&dialog);
    auto *box = (_jbox *)newobject_sprintf(m.p, "@vekclass newobj @text mappings @patching_rect 0. 0. 60. 22.");
    ASSERT_NE(box, nullptr);
    auto *o = (object *)jbox_get_object(box);
    atom name;
    atom_setsym(&name, gensym("nowhere-to-be-found.vekmap"));
    object_method_typed(o, gensym("read"), 1, &name, nullptr);
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_TRUE(parameter_map_ismapped(m.p, gensym("midi"), gensym("level")));

    dialog.name.clear();
    // Empties the map so that the next check cannot pass on the mapping loaded before.
    parameter_map_deletemaps(m.p, 0, nullptr);
    object_attr_setsym(o, gensym("file"), gensym(tmp.path("set.vekmap").c_str()));
    EXPECT_TRUE(parameter_map_ismapped(m.p, gensym("midi"), gensym("level")));
    EXPECT_EQ(std::string(object_attr_getsym(o, gensym("file"))->name), tmp.path("set.vekmap"));
    parameter_map_deletemaps(m.p, 0, nullptr);
    object_attr_setsym(o, gensym("file"), gensym(""));   // no file: nothing to load
    EXPECT_FALSE(parameter_map_ismapped(m.p, gensym("midi"), gensym("level")));
    newobject_sprintf(m.p, "@vekclass newobj @text \"mappings @file %s\" @patching_rect 0. 30. 60. 22.",
                      tmp.path("set.vekmap").c_str());
    EXPECT_TRUE(parameter_map_ismapped(m.p, gensym("midi"), gensym("level")));
    EXPECT_EQ(dialog.asked, 1) << "a file that is found asks nothing";
    // The interface was given the address of a local object, so it is withdrawn before that object
    // ends.
    set_dialog_interface(nullptr);
}

} // namespace

namespace {

using namespace ptest;

// The MIDI layer's road: bytes from an input port whose mapping flag is
// on reach the parameter through the scheduler's mapping hook and the core
// interface; a port whose flag is off drives nothing.
TEST(ParamMap, MidiFromAnInputPortReachesItsMapping)
{
    // The override passes the event on to the global function of the same name; without the
    // leading :: it would call itself without end.
    struct Core : vekpatcher_headless_core {
        void parameter_map_global_midievent(_midi_eventnotification *e) override { ::parameter_map_global_midievent(e); }
    } core;
    vekcore_interface *before = vekcore_get_interface();
    vekcore_set_interface(&core);
    Mapped m;
    if (!sysmidi_getinstance())
        sysmidi_createinstance();
    _midiportinfo *port =
        sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("mapping test in"), nullptr, 1, MIDIPORT_ENABLED);
    ASSERT_NE(port, nullptr);
    // The source name has to be the one the port's events will carry. Status 0xB2 is a controller
    // on channel 2, counted from 0, and the port's offset is added to it; the port part appears
    // only when the port has an abbreviation number.
    char src[64];
    if (port->p_abbrev)
        std::snprintf(src, sizeof src, "7.ctrl.%d.chan.%d.port.midi", (int)port->p_offset + 2, (int)port->p_abbrev);
    else
        std::snprintf(src, sizeof src, "7.ctrl.%d.chan.midi", (int)port->p_offset + 2);
    m.map_("midi", src, "gain", 0, 10);
    auto send = [&](std::vector<unsigned char> bytes) {
        sched_midipacket_scheduler_impl(port, bytes.data(), (long)bytes.size(), scheduler_getglobal(), 1, 0, 0);
    };
    send({0xB2, 7, 127});
    EXPECT_DOUBLE_EQ(m.value("gain"), 10);
    send({0x42});   // running status without a value, then a stray data byte pair
    // The lone 0x42 is not joined to this packet: 7 and 0 are read as controller 7 at value 0
    // under the status 0xB2 still in force. If 0x42 were kept as a controller number, 7 would be
    // its value and "gain" would stay at 10.
    send({7, 0});
    EXPECT_DOUBLE_EQ(m.value("gain"), 0);
    port->p_mapping = 0;
    send({0xB2, 7, 127});
    EXPECT_DOUBLE_EQ(m.value("gain"), 0);
    EXPECT_EQ(parameter_map_mapcount_forsource(m.p, gensym("midi")), 1);
    vekcore_set_interface(before);
}

} // namespace

namespace {

using namespace ptest;

std::string cell(t_parameter_map_window *w, long row, const char *column)
{
    char text[256];
    parameter_map_window_celltext(w, row, gensym(column), text, sizeof text);
    return text;
}

TEST(ParamMapWindow, RowsCellsEditsAndCommands)
{
    Mapped m;
    m.map_("key", "0.modifiers.97.code.key", "level");
    t_parameter_map_window *w = parameter_map_window_new(m.p);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(parameter_map_window_getfilter(w)->name, "key");   // only key mappings: the Keyboard tab
    object_free(w);
    m.map_("midi", "7.ctrl.0.chan.midi", "gain", 0, 10);
    m.map_("midi", "60.note.0.chan.midi", "mode", 0, 3);
    m.at("midi", "gain")->flags = 2;
    m.at("midi", "mode")->flags = 3;
    m.at("key", "level")->flags = 1;
    // The tab is chosen when a window is made, so a new one is needed; with both types present it
    // opens on MIDI.
    w = parameter_map_window_new(m.p);
    EXPECT_STREQ(parameter_map_window_getfilter(w)->name, "midi");
    ASSERT_EQ(parameter_map_window_rowcount(w), 2);
    EXPECT_EQ(cell(w, 0, "source"), "CC#7/1");
    EXPECT_EQ(cell(w, 0, "max"), "10.000");
    EXPECT_EQ(cell(w, 0, "relative"), "Off");
    m.at("midi", "gain")->relative = 2;
    m.at("midi", "gain")->pickup = 9;   // outside the menu
    parameter_map_window_update(w);
    EXPECT_EQ(cell(w, 0, "relative"), "Relative (offset 64)");
    EXPECT_EQ(cell(w, 0, "pickup"), "INVALID");
    // the editors' values: one atom each, of the column's type
    struct {
        const char *column, *value;
        long type;
    } values[] = {{"active", "1", ATOM_LONG},        {"type", "midi", ATOM_SYM},      {"source", "CC#7/1", ATOM_SYM},
                  {"parameter", "gain", ATOM_SYM},    {"max", "10", ATOM_FLOAT},       {"exponent", "1", ATOM_FLOAT},
                  {"steps", "0", ATOM_LONG},          {"relative", "2", ATOM_LONG},    {"pickup", "9", ATOM_LONG},
                  {"nonsense", "INVALID", ATOM_SYM}};
    for (const auto &v : values) {
        atom a;
        parameter_map_window_cellvalue(w, 0, gensym(v.column), &a);
        // This is the text function; the char array declared further down hides that name from
        // there on, so it cannot move above this loop.
        EXPECT_EQ(text({a}), v.value) << v.column;
        EXPECT_EQ(a.a_type, v.type) << v.column;
    }
    // a note (trigger source): Exponent and Steps dimmed and fixed; a controller edits them
    EXPECT_TRUE(parameter_map_window_celldimmed(w, 1, gensym("exponent")));
    EXPECT_FALSE(parameter_map_window_celleditable(w, 1, gensym("steps")));
    EXPECT_TRUE(parameter_map_window_celleditable(w, 0, gensym("steps")));
    EXPECT_FALSE(parameter_map_window_celleditable(w, 0, gensym("type")));
    parameter_map_window_settab(w, 1);
    ASSERT_EQ(parameter_map_window_rowcount(w), 1);
    for (const char *c : {"exponent", "steps", "relative"})
        EXPECT_TRUE(parameter_map_window_celldimmed(w, 0, gensym(c))) << c;
    parameter_map_window_settab(w, 0);

    // "Min." to its own value: no step; a new value: one, which the window's Undo names
    char text[256];
    atom same, half;
    atom_setfloat(&same, 0);
    atom_setfloat(&half, 2.5);
    t_atom_long serial = jpatchercontroller_topserialnumber(m.c);
    EXPECT_EQ(parameter_map_window_setvalue(w, 0, gensym("min"), 1, &same), -1);
    EXPECT_EQ(jpatchercontroller_topserialnumber(m.c), serial);
    EXPECT_EQ(parameter_map_window_setvalue(w, 0, gensym("min"), 1, &half), 0);
    EXPECT_EQ(cell(w, 0, "min"), "2.500");
    EXPECT_TRUE(parameter_map_window_commandenabled(w, gensym("undo"), text));
    EXPECT_EQ(std::string(text).rfind("Undo ", 0), 0u) << text;
    // a source text that does not parse keeps the old one
    atom bad;
    atom_setsym(&bad, gensym("CC#7/999"));
    EXPECT_EQ(parameter_map_window_setvalue(w, 0, gensym("source"), 1, &bad), -1);
    EXPECT_EQ(cell(w, 0, "source"), "CC#7/1");

    // removing two rows is one step
    long both[] = {0, 1};
    EXPECT_EQ(parameter_map_window_command(w, gensym("removemap"), 2, both), 0);
    EXPECT_EQ(parameter_map_window_rowcount(w), 0);
    jpatchercontroller_undo(m.c);
    // Undo works on the patcher's map; the window is updated before its rows are counted again.
    parameter_map_window_update(w);
    EXPECT_EQ(parameter_map_window_rowcount(w), 2);

    // Undo is enabled only when the last step is a mapping step
    EXPECT_TRUE(parameter_map_window_commandenabled(w, gensym("undo"), nullptr));
    atom target, one;
    atom_setobj(&target, box(m.p, "obj-1"));
    atom_setlong(&one, 1);
    // An edit of another kind, made through the same controller, is now the top step, so the
    // window must not offer to undo it.
    jpatchercontroller_setattr(m.c, 1, &target, gensym("hidden"), -1, 1, &one);
    ASSERT_TRUE(jpatchercontroller_canundo(m.c));
    EXPECT_NE(jpatchercontroller_topundocategory(m.c), gensym("parameter_map"));
    EXPECT_FALSE(parameter_map_window_commandenabled(w, gensym("undo"), nullptr));
    object_free(w);
}

} // namespace

namespace {

using namespace ptest;

// An output driver that keeps what it is asked to send.
struct SentDriver {
    // Comes first, so that the object's address serves as that of a _mididriver as well.
    _mididriver d;
    // Held by pointer because object_alloc is given a size in bytes and runs no C++ constructor
    // for a vector placed here.
    std::vector<std::vector<long>> *sent;
};
vekclass *s_sent_class = nullptr;
void sent_send(void *d, _midiportinfo *, long, long b1, long b2, long b3)
{
    ((SentDriver *)d)->sent->push_back({b1, b2, b3});
}

// Feedback: 200 ms after the last controller, the parameter's value goes to
// the output ports whose mapping flag is on, the 14-bit MSB before its LSB.
TEST(ParamMap, FeedbackFollowsTheLastControllerToMappedOutputs)
{
    if (!s_sent_class) {
        s_sent_class = class_new("ptest_sentdriver", nullptr, nullptr, sizeof(SentDriver), nullptr, 0);
        class_register(gensym("nobox"), s_sent_class);
    }
    if (!sysmidi_getinstance())
        sysmidi_createinstance();
    auto *drv = (SentDriver *)object_alloc(s_sent_class);
    std::vector<std::vector<long>> sent;
    drv->sent = &sent;
    drv->d.d_send = sent_send;
    _midiportinfo *on = sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("feedback on"), (object *)drv, 0,
                                           MIDIPORT_ENABLED);
    // Both ports share one driver and one list, so a message to this one would show as an extra
    // entry in the final comparison.
    _midiportinfo *off = sysmidi_createport(sysmidi_uniqueid(), nullptr, gensym("feedback off"), (object *)drv, 0,
                                            MIDIPORT_ENABLED);
    ASSERT_TRUE(on && off);
    on->p_mapping = 1;
    off->p_mapping = 0;
    Mapped m;
    m.map_("midi", "7.ctrl14.0.chan.midi", "level");
    void *g = scheduler_getglobal();
    double t = 0;
    scheduler_gettime(g, &t);
    // The clock is set by hand, so the test waits for no real time: the time is moved first, then
    // the tasks due by it run.
    auto run_to = [&](double at) {
        scheduler_settime(g, at);
        scheduler_run(g, at);
    };
    midi(3, 7, 64, 0, 0);
    midi(3, 39, 0, 0, 0);
    run_to(t + 100);
    EXPECT_TRUE(sent.empty()) << "before 200 ms";
    run_to(t + 250);
    // The value went in as 64 * 128 = 8192 of 16383 and has to come out as 8192 again; it is
    // rounded because a plain cut could land one lower.
    long w = std::lround((64 * 128) / 16383.0 * 16383);
    // 8192 splits into 64 and 0, sent on controllers 7 and 39. The channel is the mapping's 0 less
    // the port's offset, the reverse of what the input side does.
    std::vector<std::vector<long>> want = {{0xB0 | (0 - on->p_offset), 7, (w >> 7) & 0x7F},
                                           {0xB0 | (0 - on->p_offset), 39, w & 0x7F}};
    EXPECT_EQ(sent, want);
    on->p_deletemark = off->p_deletemark = 1;
    // The ports refer to the driver, so they are removed before it is freed.
    sysmidi_deletemarked(0);
    object_free(drv);
}

} // namespace
