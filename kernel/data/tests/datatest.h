// Shared helpers of the data tests: atoms, JSON in and out, and the count
// of dictionaries alive (every test that builds dictionaries ends where it
// started).
#pragma once
#include "kernel/data/dictionary_private.h"
#include "tests/support/counted.h"
#include "tests/support/atoms.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vektest::A;
using vektest::AF;
using vektest::AO;
using vektest::AS;
using vektest::AT;
using vektest::S;
using vektest::text_of;

// The JSON text of a dictionary in a format.
inline std::string json_of(_dictionary *d, long format = 1)
{
    _jsonwriter *w = jsonwriter_new();
    object_attr_setlong(w, gensym("format"), format);
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text = *h;
    object_free(w);
    return text;
}

// The text of one atom as the writer gives it, with the result code.
inline std::string json_atom(const atom &a, t_vek_err *err = nullptr)
{
    _jsonwriter *w = jsonwriter_new();
    t_vek_err e = jsonwriter_writeatom(w, &a);
    if (err)
        *err = e;
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text = *h;
    object_free(w);
    return text;
}

struct parsed {
    t_vek_err err = VEK_ERR_NONE;
    atom value = {};
    std::string error;
    void *object() const { return value.a_type == ATOM_OBJ ? value.a_w.w_obj : nullptr; }
};

// Parses a text (of a given length, or up to its zero), keeping the error
// description; the caller frees the value.
inline parsed json_parse(const std::string &text, bool withlength = true)
{
    parsed p;
    _jsonreader *r = jsonreader_new();
    p.value.a_type = ATOM_NOTHING;
    p.err = withlength ? jsonreader_parse_len(r, text.data(), (long)text.size(), &p.value)
                       : jsonreader_parse(r, text.c_str(), &p.value);
    char buf[256];
    jsonreader_errorstring(r, text.c_str(), buf);
    p.error = buf;
    object_free(r);
    return p;
}

// The dictionary a JSON object text reads as, or null.
inline _dictionary *json_dict(const std::string &text)
{
    parsed p = json_parse(text);
    if (p.err == VEK_ERR_NONE && atomisdictionary(&p.value))
        return (_dictionary *)p.value.a_w.w_obj;
    if (p.object())
        object_free(p.object());
    return nullptr;
}

inline std::vector<symbol *> keys_of(_dictionary *d, bool ordered = true)
{
    long n = 0;
    symbol **k = nullptr;
    if (ordered)
        dictionary_getkeys_ordered(d, &n, &k);
    else
        dictionary_getkeys(d, &n, &k);
    std::vector<symbol *> v(k, k + n);
    dictionary_freekeys(d, n, k);
    return v;
}

// The value under a key as message text ("" when missing).
inline std::string value_text(_dictionary *d, const char *key)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_copyatoms(d, gensym(key), &ac, &av) != VEK_ERR_NONE)
        return "";
    std::string s = text_of(ac, av);
    sysmem_freeptr(av);
    return s;
}

inline long live_dictionaries()
{
    long n = 0;
    dictionary_counts(&n, nullptr);
    return n;
}

// Fails the test when dictionaries made in its scope outlive it.
class NoDictionaryLeft {
public:
    NoDictionaryLeft() : start_(live_dictionaries()) {}
    ~NoDictionaryLeft() { EXPECT_EQ(live_dictionaries(), start_); }

private:
    long start_;
};
