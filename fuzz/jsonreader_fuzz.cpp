// Fuzz target: the JSON reader on any bytes. A failure must describe
// itself without reading outside the text; a value that reads must write
// in both layouts as text that reads again, and the two must hold the same
// content (both rewritten alike).
#include "kernel/vek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

static atom read(_jsonreader *r, const char *text, long length, t_vek_err *err)
{
    atom a;
    a.a_type = ATOM_NOTHING;
    *err = jsonreader_parse_len(r, text, length, &a);
    return a;
}

static std::string write(const atom &a, long format)
{
    _jsonwriter *w = jsonwriter_new();
    object_attr_setlong(w, gensym("format"), format);
    jsonwriter_writeatom(w, &a);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text = *h;
    object_free(w);
    return text;
}

static void free_value(const atom &a)
{
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
        object_free(a.a_w.w_obj);
}

// Reads a text the writer made: it must read, and is written again in format 1.
static std::string reread(_jsonreader *r, const std::string &text)
{
    t_vek_err err;
    atom a = read(r, text.data(), (long)text.size(), &err);
    if (err != VEK_ERR_NONE || a.a_type != ATOM_OBJ)
        std::abort();
    std::string again = write(a, 1);
    free_value(a);
    return again;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    // an exact-size copy, so that reading past the length is caught; a
    // leading 0x01 (a byte the reader skips) pads the text with blanks past
    // the length from which large objects are pre-scanned
    size_t length = size && data[0] == 1 ? size + 250000 : size;
    char *text = (char *)std::malloc(length ? length : 1);
    std::memcpy(text, data, size);
    std::memset(text + size, ' ', length - size);
    size = length;
    _jsonreader *r = jsonreader_new();
    t_vek_err err;
    atom a = read(r, text, (long)size, &err);
    char description[256];
    jsonreader_errorstring(r, text, description);
    if (std::strlen(description) >= sizeof description)
        std::abort();
    if (err != VEK_ERR_NONE && a.a_type != ATOM_NOTHING)
        std::abort();
    if (a.a_type == ATOM_OBJ) {
        if (!atomisdictionary(&a) && !atomisatomarray(&a))
            std::abort();
        std::string indented = write(a, 1), compact = write(a, 0);
        if (reread(r, indented) != reread(r, compact))
            std::abort();
    }
    free_value(a);
    object_free(r);
    std::free(text);
    return 0;
}
