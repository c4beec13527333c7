// Dictionary message syntax: syntax text to JSON and dictionaries, atoms
// to dictionaries (plain, JSON and compressed), dictionaries back to
// atoms, and key paths.
#include "kernel/data/tests/datatest.h"

namespace {

// JSON without the blanks outside strings.
std::string compact(const std::string &json)
{
    std::string out;
    bool instring = false;
    for (size_t i = 0; i < json.size(); i++) {
        char c = json[i];
        // A quote opens or closes a string unless a backslash stands right before it. The test for
        // i == 0 keeps json[i - 1] from reading before the start.
        if (c == '"' && (i == 0 || json[i - 1] != '\\'))
            instring = !instring;
        // Inside a string each character is kept, so { "a b" : 1 } becomes {"a b":1}.
        if (instring || (c != ' ' && c != '\t' && c != '\n'))
            out += c;
    }
    return out;
}

// The compact JSON of the dictionary a syntax text gives, or "fail".
std::string from_text(const char *text)
{
    _dictionary *d = nullptr;
    char err[256];
    // A success code with no dictionary counts as a failure too, which keeps json_of from getting
    // a null pointer.
    if (dictobj_dictionaryfromstring(&d, text, 0, err) != VEK_ERR_NONE || !d)
        return "fail";
    std::string j = compact(json_of(d, 0));
    object_free(d);
    return j;
}

std::vector<atom> words(std::initializer_list<atom> l)
{
    return std::vector<atom>(l);
}

std::string flat(_dictionary *d)
{
    long ac = 0;
    atom *av = nullptr;
    // An empty dictionary ends here, since dictobj_dictionarytoatoms reports an error for it.
    if (dictobj_dictionarytoatoms(d, &ac, &av) != VEK_ERR_NONE)
        return "none";
    long size = 0;
    char *t = nullptr;
    atom_gettext(ac, av, &size, &t, 128); // raw, as the syntax reads it back
    // Building a std::string from a null pointer is undefined, so a missing text becomes an empty
    // one.
    std::string s = t ? t : "";
    // The text and the atoms are separate blocks, and both are the caller's to free.
    sysmem_freeptr(t);
    sysmem_freeptr(av);
    return s;
}

} // namespace

TEST(DictSyntax, TextToDictionary)
{
    NoDictionaryLeft guard;
    // Some rows show rules that are easy to miss. A colon splits even without blanks, so in "time
    // : 12:30" the word 12 becomes a key and time, left without a value, gets "*". Braces make a
    // sub-dictionary when they enclose the whole value; with two groups side by side the value
    // becomes a flat list of atoms. Quotes do not keep a number as text: "12" gives 12. Alone,
    // 1.5e3 stays text, but in a list it becomes 1500.0, while 1e5, which has no point, stays text
    // there too.
    struct Case {
        const char *text, *json;
    } cases[] = {
        {"a : 1 b : 2.5 c : hello", "{\"a\":1,\"b\":2.5,\"c\":\"hello\"}"},
        {"a : 1 2 3", "{\"a\":[1,2,3]}"},
        {"a :", "{\"a\":\"*\"}"},
        {"a : { b : 1 c : { d : x } }", "{\"a\":{\"b\":1,\"c\":{\"d\":\"x\"}}}"},
        {"{ a : 1 }", "{\"a\":1}"},
        {"a : { b : 1 } { c : 2 }", "{\"a\":[\"{\",\"b\",\":\",1,\"}\",\"{\",\"c\",\":\",2]}"},
        {"time : 12:30", "{\"time\":\"*\",\"12\":30}"},
        {"time : \"12:30\"", "{\"time\":\"12:30\"}"},
        {"a : \"12\"", "{\"a\":12}"},
        {"a : \"x y\"", "{\"a\":\"x y\"}"},
        {"a : 1.5e3", "{\"a\":\"1.5e3\"}"},
        {"a : 1.5e3 1", "{\"a\":[1500.0,1]}"},
        {"a : 1e5 abc nan inf 1.2.3 -7 0.25", "{\"a\":[\"1e5\",\"abc\",\"nan\",\"inf\",\"1.2.3\",-7,0.25]}"},
        {"a : . 1", "{\"a\":[\".\",1]}"},
        {"a : .", "fail"},
        {"a\\q : 1", "fail"}, // keys are written unescaped
        {"", "{}"},
        {"no colon at all", "{}"},
        // Punctuation alone, or a colon after punctuation, holds no key.
        {":", "fail"},
        {": :", "fail"},
        {"::", "fail"},
        {"a : : b", "fail"},
        {"}", "fail"},
        {"{ }", "fail"},
        {"{ : 1 }", "fail"},
        {"a : { : 1 }", "fail"},
        {": a : 1", "{\"a\":1}"},
        {"a : { }", "{\"a\":{}}"},
        {"a : \":\"", "{\"a\":\":\"}"},
    };
    for (auto &c : cases)
        EXPECT_EQ(from_text(c.text), c.json) << c.text;
}

TEST(DictSyntax, FailureTellsTheCaller)
{
    // Starts out holding a dictionary, to show that a failed parse does not leave the caller with
    // a stale pointer.
    _dictionary *d = dictionary_new();
    char err[256] = "";
    EXPECT_NE(dictobj_dictionaryfromstring(&d, "a\\q : 1", 0, err), VEK_ERR_NONE);
    EXPECT_EQ(d, nullptr); // the one held before is freed
    EXPECT_STRNE(err, "");
    EXPECT_EQ(dictobj_dictionaryfromstring(nullptr, "a : 1", 0, nullptr), VEK_ERR_INVALID_PTR);
    // The flag 1 selects JSON where 0 means the dictionary syntax. The error buffer may be null.
    ASSERT_EQ(dictobj_dictionaryfromstring(&d, "{\"a\": [1, 2]}", 1, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(compact(json_of(d, 0)), "{\"a\":[1,2]}");
    object_free(d);
}

TEST(DictSyntax, AtomsToDictionary)
{
    NoDictionaryLeft guard;
    // Plain, JSON in one atom, and the compressed form of that JSON.
    const char *json = "{\"k\": [1, 2]}";
    t_handle packed = nullptr;
    ASSERT_EQ(compression_compressjson_headless(json, (long)strlen(json), &packed), VEK_ERR_NONE);
    // Copies the text out of the handle, which can then be freed at once.
    std::string compressed = *packed;
    sysmem_freehandle(packed);
    // If the text came back uncompressed it would begin with a brace, and the compressed row below
    // would merely repeat the JSON row.
    ASSERT_TRUE(compressed[0] >= '0' && compressed[0] <= '9') << compressed;
    // The number of atoms does not settle the form: a single atom may hold JSON, compressed JSON
    // or a whole syntax text such as "a : 1". A single atom that opens with a brace but is not
    // valid JSON is an error. A symbol with a blank in it, like x y, remains one value.
    struct Case {
        std::vector<atom> in;
        t_vek_err err;
        const char *json;
    } cases[] = {
        {words({AS("a"), AS(":"), A(1), AS("b"), AS(":"), AS("x y")}), VEK_ERR_NONE, "{\"a\":1,\"b\":\"x y\"}"},
        {words({AS(json)}), VEK_ERR_NONE, "{\"k\":[1,2]}"},
        {words({AS(compressed.c_str())}), VEK_ERR_NONE, "{\"k\":[1,2]}"},
        {words({AS("a : 1")}), VEK_ERR_NONE, "{\"a\":1}"},
        {words({A(1), AS(":")}), VEK_ERR_GENERIC, ""},
        {words({AS("a\\q"), AS(":"), A(1)}), VEK_ERR_GENERIC, ""}, // a failed parse is no success
        {words({AS("{ not json")}), VEK_ERR_GENERIC, ""},
    };
    for (auto &c : cases) {
        _dictionary *d = nullptr;
        t_vek_err err = dictobj_dictionaryfromatoms_extended(&d, nullptr, (long)c.in.size(), c.in.data());
        // Compares success with success and failure with failure, not the exact codes, so another
        // error code would also satisfy a failing row.
        EXPECT_EQ(err != VEK_ERR_NONE, c.err != VEK_ERR_NONE) << text_of((long)c.in.size(), c.in.data());
        if (c.err == VEK_ERR_NONE) {
            ASSERT_TRUE(d);
            EXPECT_EQ(compact(json_of(d, 0)), c.json);
        } else {
            EXPECT_EQ(d, nullptr);
        }
        if (d)
            object_free(d);
    }
    _dictionary *d = nullptr;
    // No atoms at all is an error, although the empty text in TextToDictionary gives an empty
    // dictionary.
    EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, 0, nullptr), VEK_ERR_GENERIC);
}

TEST(DictSyntax, DictionaryToAtomsAndBack)
{
    NoDictionaryLeft guard;
    _dictionary *d = json_dict("{\"a\": 1, \"e\": {}, \"n\": {\"b\": [1, 2]}}");
    // A bare colon in the output would be read back as the end of a key, so this value has to come
    // out quoted. The same goes for the brace that starts the list below, which would otherwise
    // open a sub-dictionary.
    dictionary_appendsym(d, S("c"), S(":"));
    atom l[2] = {AS("{"), A(3)};
    dictionary_appendatoms(d, S("l"), 2, l);
    // Entries come out in the order they were added, with sub-dictionaries in braces and lists
    // without any brackets.
    EXPECT_EQ(flat(d), "a : 1 e : { } n : { b : 1 2 } c : \":\" l : \"{\" 3");
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &ac, &av), VEK_ERR_NONE);
    _dictionary *back = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromatoms(&back, ac, av), VEK_ERR_NONE);
    EXPECT_EQ(compact(json_of(back, 0)), "{\"a\":1,\"e\":{},\"n\":{\"b\":[1,2]},\"c\":\":\",\"l\":[\"{\",3]}");
    // Reusing the block: the same atoms come out, the block may grow.
    atom *small = (atom *)sysmem_newptr(sizeof(atom));
    // On the way in n is the room in the block, here one atom; on the way out it is the number of
    // atoms written. The call may replace the block, which is why it takes the address of small
    // and why small is freed only afterwards.
    long n = 1;
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &n, &small), VEK_ERR_NONE);
    EXPECT_EQ(text_of(n, small), text_of(ac, av));
    sysmem_freeptr(small);
    sysmem_freeptr(av);
    _dictionary *empty = dictionary_new();
    ac = 0;
    av = nullptr;
    // An empty dictionary is reported as an error and av stays null, so there is nothing to free.
    EXPECT_EQ(dictobj_dictionarytoatoms(empty, &ac, &av), VEK_ERR_GENERIC);
    EXPECT_EQ(av, nullptr);
    for (_dictionary *x : {d, back, empty})
        object_free(x);
}

TEST(DictSyntax, KeyPaths)
{
    NoDictionaryLeft guard;
    PostCapture posts;
    _dictionary *d = json_dict("{\"tags\": [1, 2], \"list\": [{\"name\": \"x\"}, 2], \"s\": {\"w\": 1}}");
    struct Case {
        // An integer key is turned into its text, so 5 becomes "5", while a float key is refused.
        atom key;
        long create;
        t_vek_err err;
        const char *target; // key of the dictionary reached below d ("" for d)
        const char *key_out;
        // Stays -1 for a key without brackets. The index is parsed but not checked against the
        // list: tags has two items, yet tags[0x10] gives 16, read as hexadecimal.
        long index;
    } cases[] = {
        {AS("tags[1]"), 0, VEK_ERR_NONE, "", "tags", 1},
        {AS("tags[0x10]"), 0, VEK_ERR_NONE, "", "tags", 16},
        {AS("s::w"), 0, VEK_ERR_NONE, "s", "w", -1},
        {AS("list[0]::name"), 0, VEK_ERR_NONE, "list[0]", "name", -1},
        {A(5), 0, VEK_ERR_NONE, "", "5", -1},
        {AS("x::y"), 0, VEK_ERR_GENERIC, nullptr, nullptr, -1},
        {AF(1.5), 0, VEK_ERR_GENERIC, nullptr, nullptr, -1},
    };
    for (auto &c : cases) {
        _dictionary *target = nullptr;
        symbol *key = nullptr;
        long index = -1;
        t_vek_err err = dictobj_key_parse(nullptr, d, &c.key, c.create, &target, &key, &index);
        EXPECT_EQ(err, c.err) << text_of(1, &c.key);
        // After a failure the three results are not looked at; those rows have null for the
        // expected names.
        if (err != VEK_ERR_NONE)
            continue;
        // Symbols are interned, so comparing the pointers compares the names.
        EXPECT_EQ(key, S(c.key_out));
        EXPECT_EQ(index, c.index);
        if (!*c.target) {
            EXPECT_EQ(target, d);
        } else {
            long ac = 0;
            atom *av = nullptr;
            // Looks the expected dictionary up by its own path, so the check below proves that
            // target is the stored object itself and not a copy.
            ASSERT_EQ(dictionary_get_ex(d, S(c.target), &ac, &av, nullptr), VEK_ERR_NONE);
            EXPECT_EQ((void *)target, (void *)av[0].a_w.w_obj);
        }
    }
    // Left by the x::y row, whose first part does not exist and which did not ask for it to be
    // created.
    EXPECT_TRUE(posts.contains("no dictionary named x, cannot access values"));
    // Returns the previous setting, which is put back below so that quiet mode does not leak into
    // other tests.
    long old = dictobj_key_parse_setquiet(1);
    atom k = AS("q::r");
    posts.clear();
    // The result pointers may be null when just the return code is wanted.
    EXPECT_EQ(dictobj_key_parse(nullptr, d, &k, 0, nullptr, nullptr, nullptr), VEK_ERR_GENERIC);
    EXPECT_TRUE(posts.lines().empty());
    dictobj_key_parse_setquiet(old);
    // Creating: a and b are made on the way.
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    k = AS("a::b::c");
    // With create set, target is the innermost dictionary, b, and key is the last part, c. The
    // value itself is added by the caller, and reading the full path then has to find 7.
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 1, &target, &key, nullptr), VEK_ERR_NONE);
    dictionary_appendlong(target, key, 7);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(dictionary_getatoms_direct(d, S("a::b::c"), &ac, &av, nullptr, 0, 1), VEK_ERR_NONE);
    EXPECT_EQ(text_of(ac, av), "7");
    sysmem_freeptr(av);
    object_free(d);
}
