// Patcher attributes whose getters and setters do more than read or write
// a field: the editing locks, the per-instance device attributes, the file
// attributes, the colour setters and the progress messages to the views.
#include "patcher/tests/viewfixtures.h"

#include <cmath>

using namespace mtest;

namespace {

// Loads a patcher whose one box holds a subpatcher, and puts that subpatcher in *inner, or null
// when loading fails. Callers free only the patcher returned.
_jpatcher *with_subpatcher(_jpatcher **inner)
{
    // Both levels use the id "obj-1"; looking it up in p gives the box that holds the subpatcher,
    // not the "pemit" box inside it.
    _jpatcher *p = dtest::load(dtest::document(
        {dtest::subpatcher("obj-1", "p inner", 0, 0, dtest::body({dtest::newobj("obj-1", "pemit", 0, 0)}, {}))}, {}));
    *inner = p ? (_jpatcher *)jbox_get_object(dtest::box(p, "obj-1")) : nullptr;
    return p;
}

} // namespace

TEST(PatcherLocks, NoeditReachesNestedPatchersAndOnlyPleaseLiftsIt)
{
    struct row {
        const char *word;
        char after;
    };
    // Each word gets a freshly loaded patcher, so a lock left on by one row can't reach the next.
    // The word is compared with its case: "Please" leaves both patchers locked just as "now" does.
    for (const row &r : {row{"please", 0}, row{"Please", 1}, row{"now", 1}}) {
        _jpatcher *inner = nullptr, *p = with_subpatcher(&inner);
        ASSERT_TRUE(patcher_is(inner));
        object_method(p, gensym("noedit"));
        EXPECT_EQ(jpatcher_get_noedit(inner), 1);
        // The attribute can put the lock on but not take it off: writing 0 returns an error. The
        // rows that expect 1 afterwards also show that the refused write changed nothing.
        EXPECT_NE(object_attr_setlong(p, gensym("noedit"), 0), 0);
        object_method(p, gensym("allowedit"), gensym(r.word));
        EXPECT_EQ(jpatcher_get_noedit(p), r.after) << r.word;
        EXPECT_EQ(jpatcher_get_noedit(inner), r.after) << r.word;
        object_free(p);
    }
    // Here the lock is set through the attribute instead of the message, and it has to reach the
    // nested patcher all the same.
    _jpatcher *inner = nullptr, *p = with_subpatcher(&inner);
    object_attr_setlong(p, gensym("noedit"), 1);
    EXPECT_EQ(jpatcher_get_noedit(inner), 1);
    object_free(p);
}

TEST(PatcherAttributes, DeviceAttributesLiveInOneRecord)
{
    _jpatcher *p = ptest::new_patcher();
    long ac = 0;
    atom *av = nullptr;
    // A new patcher has no "latency" until defineattributes is sent, so reading it is an error,
    // not 0.
    EXPECT_NE(object_attr_getvalueof(p, gensym("latency"), &ac, &av), 0);
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("latency"), 128);
    dictionary_appendsym(d, gensym("minimum_vek_version"), gensym("9.0"));
    // The dictionary names two of the five attributes, yet all five get defined: the others read
    // as 0 or the empty symbol. It is freed before the reads, so the values have to be held by the
    // patcher.
    object_method(p, gensym("defineattributes"), p, d);
    object_free(d);
    EXPECT_EQ(object_attr_getlong(p, gensym("latency")), 128);
    EXPECT_EQ(object_attr_getlong(p, gensym("is_mpe")), 0);
    EXPECT_EQ(object_attr_getsym(p, gensym("minimum_vek_version")), gensym("9.0"));
    EXPECT_EQ(object_attr_getsym(p, gensym("minimum_tarn_version")), gensym(""));
    object_attr_setlong(p, gensym("platform_compatibility"), 2);
    object_attr_setsym(p, gensym("minimum_tarn_version"), gensym("3"));
    // The attribute is marked for saving, which is why "is_mpe" is in the saved keys below
    // although nothing set it.
    EXPECT_EQ(object_attr_attr_getlong(p, gensym("is_mpe"), gensym("save")), 1);

    // Keys come out in a fixed order, not in the order they were set: "platform_compatibility" was
    // set before "minimum_tarn_version" but is written last.
    _dictionary *out = dictionary_new();
    object_method(p, gensym("saveattributes"), p, out);
    EXPECT_EQ(dtest::keys(out), (std::vector<std::string>{"latency", "is_mpe", "minimum_tarn_version",
                                                            "minimum_vek_version", "platform_compatibility"}));
    t_atom_long platform = 0;
    dictionary_getlong(out, gensym("platform_compatibility"), &platform);
    EXPECT_EQ(platform, 2);
    object_free(out);

    /* a second definition keeps the attributes and the record */
    object_method(p, gensym("defineattributes"), p, nullptr);
    EXPECT_EQ(object_attr_getlong(p, gensym("latency")), 128);
    object_free(p);

    _jpatcher *q = ptest::new_patcher();
    _dictionary *none = dictionary_new();
    object_method(q, gensym("saveattributes"), q, none); // nothing defined: nothing written
    EXPECT_TRUE(dtest::keys(none).empty());
    object_free(none);
    object_free(q);
}

TEST(PatcherAttributes, ProgressGoesToEveryView)
{
    _jpatcher *p = ptest::new_patcher();
    LogView *a = add_view(p), *b = add_view(p);
    // The method is fetched and called through a pointer of its exact type, so that 0.5 is passed
    // as a double.
    void (*progress)(void *, double) = (void (*)(void *, double))zgetfn(p, gensym("setprogress"));
    ASSERT_NE(progress, nullptr);
    progress(p, 0.5);
    // The colour is passed by address. Each view has to log both messages, in the order they were
    // sent.
    _jrgba c = {0.3, 0, 0, 1};
    object_method(p, gensym("setprogresscolor"), &c);
    for (LogView *v : {a, b})
        EXPECT_EQ(log_of(v), (std::vector<std::string>{"setprogress 50", "setprogresscolor 3"}));
    drop_view(a);
    drop_view(b);
    object_free(p);
}

TEST(PatcherAttributes, FileAttributesOfSavedAndUnsavedPatchers)
{
    dtest::TempFolder folder;
    _jpatcher *inner = nullptr, *p = with_subpatcher(&inner);
    ASSERT_TRUE(patcher_is(inner));
    EXPECT_EQ(object_attr_getsym(p, gensym("savefilepath")), gensym(""));
    EXPECT_EQ(object_attr_getsym(p, gensym("pathname")), gensym(""));
    folder.write("top.vekpat", "{}");
    // Setting the folder and file name straight on the record makes the patcher count as saved,
    // without going through a save.
    p->p_path = folder.path;
    p->p_filename = gensym("top.vekpat");
    symbol *file = object_attr_getsym(p, gensym("filepath"));
    std::string path = file->name;
    // "top.vekpat" has 10 characters. A shorter path would make size() - 10 wrap around and substr
    // throw, so the length is asserted first.
    ASSERT_GT(path.size(), 10u);
    EXPECT_EQ(path.substr(path.size() - 10), "top.vekpat");
    // A nested patcher has no file of its own: its "filepath" stays empty, while "savefilepath"
    // gives the file of the patcher around it.
    EXPECT_EQ(object_attr_getsym(inner, gensym("savefilepath")), file);
    EXPECT_EQ(object_attr_getsym(inner, gensym("filepath")), gensym(""));
    std::string folderpath = object_attr_getsym(p, gensym("pathname"))->name;
    EXPECT_FALSE(folderpath.empty());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // An empty folder path would pass too, hence the check before it.
    EXPECT_EQ(path.rfind(folderpath, 0), 0u) << folderpath;
    EXPECT_EQ(object_attr_getsym(p, gensym("filetype")), jpatcher_getfiletype(p));
    object_free(p);
}

TEST(PatcherAttributes, ColourSettersNeedThreeValues)
{
    struct row {
        const char *attr;
        std::vector<double> values, want;
    };
    // The first row gives two values and expects the colour set beforehand to remain; it lists
    // three components, so alpha is not compared there.
    const row rows[] = {
        {"default_plcolor", {0.1, 0.2}, {0.8, 0.8, 0.8}},
        {"default_plcolor", {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 1}},
        {"default_sigplcolor", {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
        {"editing_bgcolor", {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 1}},
    };
    for (const row &r : rows) {
        _jpatcher *p = ptest::new_patcher();
        // The starting alpha is 0.9, not 1, so a row that gives three values and reads back alpha
        // 1 shows that the setter filled it in instead of keeping the old one.
        double v[4] = {0.8, 0.8, 0.8, 0.9};
        object_attr_setdouble_array(p, gensym(r.attr), 4, v);
        std::vector<atom> av(r.values.size());
        for (size_t i = 0; i < av.size(); i++)
            atom_setfloat(&av[i], r.values[i]);
        object_attr_setvalueof(p, gensym(r.attr), (long)av.size(), av.data());
        for (size_t i = 0; i < r.want.size(); i++)
            EXPECT_DOUBLE_EQ(getd(p, r.attr, (long)i), r.want[i]) << r.attr << " " << i;
        object_free(p);
    }
}
