/* Dictionaries as text: JSON blobs, dictionaries from attribute-style text
 * and the printf-like builder, the key-and-value console form and dump,
 * JSON files, YAML files through the "yaml" class, and atom_setparse.
 *
 * Nothing half-read is ever handed out: readers fill the caller's pointer
 * only with a whole, parsed dictionary, and a blob that does not parse
 * leaves its dictionary as it was. Files are written through a temporary
 * file renamed over the old one, so a failed write leaves the old file. */
#include "kernel/data/dicttext.h"
#include "kernel/data/dictionary_private.h"
#include "kernel/data/json.h"
#include "kernel/files/files_internal.h"
#include "kernel/once.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Upper bound for the counting pass of atom_setparse, and so for the array it allocates. A caller
// that brings its own array is bound by the capacity it passes instead.
constexpr long kMaxParsedAtoms = 1048576;


// The order of the tests matters: the class name is asked for only after the pointer is known to
// be non-null and a valid object. Callers cast to _dictionary on the strength of this answer.
bool is_dictionary(const atom &a)
{
    return a.a_type == ATOM_OBJ && a.a_w.w_obj && object_valid(a.a_w.w_obj) &&
           object_classname(a.a_w.w_obj) == VEK_SYM("dictionary");
}

/* Parses zero-terminated JSON; the result atom holds the top-level value. */
t_vek_err parse_json(const char *text, atom *result, std::string *error)
{
    _jsonreader *r = jsonreader_new();
    if (!r)
        return VEK_ERR_OUT_OF_MEMORY;
    // The reader leaves the result alone when the text ends early, yet still reports success.
    // Clearing the atom first makes that case show up as ATOM_NOTHING, which callers then see as
    // "not a dictionary" instead of reading an uninitialised atom.
    result->a_type = ATOM_NOTHING;
    result->a_w.w_obj = nullptr;
    t_vek_err err = jsonreader_parse(r, text, result);
    // The description has to be fetched here, while the reader that holds the failure still exists
    // and with the same text that was parsed.
    if (err && error) {
        char buf[256] = "";
        jsonreader_errorstring(r, text, buf);
        *error = buf;
    }
    object_free(r);
    return err;
}

// Used for parse results that are not wanted, such as a top-level array. The atom is reset
// afterwards, so a second call on it does nothing.
void free_result(atom &a)
{
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj && object_valid(a.a_w.w_obj))
        object_free(a.a_w.w_obj);
    a.a_type = ATOM_NOTHING;
}

/* ---- the key-and-value form ---- */

void stringify_into(_dictionary *d, int depth, std::string &out)
{
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != 0)
        return;
    for (long k = 0; k < count; k++) {
        // Three spaces per level: a key at depth 2 starts after six.
        out.append((size_t)depth * 3, ' ');
        out += keys[k]->name;
        out += ": ";
        long argc = 0;
        atom *argv = nullptr;
        dictionary_getatoms_ext(d, keys[k], 0, &argc, &argv);
        // A key without atoms still gets its own line, "key: ", ended here because the value loop
        // would not run.
        if (argc <= 0) {
            out += '\r';
            continue;
        }
        for (long i = 0; i < argc; i++) {
            // A dictionary value starts a new line and writes its keys one level deeper. Key m
            // holding 1, a dictionary with x = 5, and 2 gives "m: 1 ", then "   x: 5", then "2" on
            // a line of its own.
            if (is_dictionary(argv[i])) {
                out += '\r';
                _dictionary *sub = (_dictionary *)argv[i].a_w.w_obj;
                // The caller already holds the lock of d; the nested dictionary has a separate
                // one, held just while its own entries are walked.
                dictionary_transaction_lock(sub);
                stringify_into(sub, depth + 1, out);
                dictionary_transaction_unlock(sub);
                // No separator is due here, since the lines written by the nested call carry their
                // own ends.
                continue;
            }
            // Size 0 and a null pointer ask atom_gettext to allocate the text, so it is released
            // on each turn of the loop.
            long size = 0;
            char *text = nullptr;
            if (atom_gettext(1, argv + i, &size, &text, 0) == 0 && text)
                out += text;
            sysmem_freeptr(text);
            // Atoms of one value are parted by spaces and the last one ends the line, so 1 2 3
            // under key a becomes "a: 1 2 3".
            if (i < argc - 1)
                out += ' ';
            else
                out += '\r';
        }
    }
    dictionary_freekeys(d, count, keys);
}

/* ---- the console dump ---- */

void dump_line(long console, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats one line and sends it to cpost when console is non-zero, otherwise to object_post
// without a sender. The newline is added just for cpost.
void dump_line(long console, const char *fmt, ...)
{
    char line[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf_zero(line, sizeof line, fmt, args);
    va_end(args);
    if (console)
        cpost("%s\n", line);
    else
        object_post(nullptr, "%s", line);
}

std::string value_text(const atom &a)
{
    char buf[2048];
    atom_string(&a, buf, sizeof buf);
    std::string text = buf;
    // For a string object the contents follow the general atom text after a colon, with "(empty)"
    // standing for no text. The result is then cut to 2047 characters, which leaves room in the
    // 4096-byte line of dump_line for the key and type.
    if (atomisstring(&a)) {
        const char *s = string_getptr((_string *)a.a_w.w_obj);
        text += ": ";
        text += s && *s ? s : "(empty)";
        if (text.size() > 2047)
            text.resize(2047);
    }
    return text;
}

// Posts one line per key and, with recurse set, descends into dictionaries and into atom arrays,
// whose elements may be dictionaries again. The lock is held for the whole walk because the key
// list and the atoms read belong to the state of d at that time.
void dump_into(_dictionary *d, long recurse, long console)
{
    dictionary_transaction_lock(d);
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long k = 0; k < count; k++) {
        atom a;
        // A key whose atom cannot be read is passed over and the dump goes on with the next one.
        if (dictionary_getatom_unchanged(d, keys[k], &a) != 0)
            continue;
        dump_line(console, "key: %s, type %ld, value %s", keys[k]->name, (long)a.a_type, value_text(a).c_str());
        if (!recurse)
            continue;
        if (is_dictionary(a)) {
            dump_line(console, "--begin--");
            dump_into((_dictionary *)a.a_w.w_obj, recurse, console);
            dump_line(console, "--end--");
        } else if (atomisatomarray(&a)) {
            long argc = 0;
            atom *argv = nullptr;
            atomarray_getatoms((_atomarray *)a.a_w.w_obj, &argc, &argv);
            dump_line(console, "-> atomarray (%ld items)", argc);
            for (long i = 0; i < argc; i++) {
                dump_line(console, "%ld: %s", i, value_text(argv[i]).c_str());
                if (is_dictionary(argv[i])) {
                    dump_line(console, "--begin--");
                    dump_into((_dictionary *)argv[i].a_w.w_obj, recurse, console);
                    dump_line(console, "--end--");
                }
            }
        }
    }
    dictionary_freekeys(d, count, keys);
    dictionary_transaction_unlock(d);
}

/* The dictionary's JSON text in the writer's handle; with detach the
 * handle is the caller's. The writer is always freed. */
t_vek_err json_text(_dictionary *d, t_handle *out, bool detach)
{
    _jsonwriter *w = jsonwriter_new();
    if (!w)
        return VEK_ERR_GENERIC;
    t_vek_err err = jsonwriter_writedictionary(w, d);
    if (!err)
        err = jsonwriter_getoutput(w, out);
    // Detaching must come before the writer is freed, or the handle would go away with it.
    if (!err && detach)
        jsonwriter_detachoutput(w, 1);
    object_free(w);
    return err;
}

// Adapter for the method table: the error code travels back widened to pointer size, as a generic
// method returns a pointer-sized value.
void *method_serializeblob(_dictionary *d, t_handle *out)
{
    return (void *)(t_ptr_int)dictionary_serializeblob(d, out);
}

void *method_deserializeblob(_dictionary *d, long length, const char *text)
{
    return (void *)(t_ptr_int)dictionary_deserializeblob(d, length, text);
}

/* The yaml object, made once and shared by the main thread's callers. */
object *yaml_component()
{
    static object *yaml = nullptr;
    // The class is registered before the object is made, since object_new looks it up by name. The
    // result may be null, so users of this function test it.
    vek_once([] {
        yaml_initclass();
        yaml = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("yaml"));
    });
    return yaml;
}

} // namespace

VEK_BEGIN_C

void dictionary_textforms_init(void)
{
    vek_once([] {
        // The dictionary class must exist before it is looked up by name, otherwise the three
        // methods would not be added.
        dictionary_initclass();
        if (vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("dictionary"))) {
            class_addmethod(c, (method)method_serializeblob, "serializeblob", ATOM_CANT, 0);
            class_addmethod(c, (method)method_deserializeblob, "deserializeblob", ATOM_CANT, 0);
            class_addmethod(c, (method)dictionary_copytoclipboard, "copytoclipboard", ATOM_CANT, 0);
        }
        yaml_initclass();
    });
}

t_vek_err dictionary_serializeblob(_dictionary *d, t_handle *out)
{
    if (!d || !out)
        return VEK_ERR_GENERIC;
    // The text is built into a local handle, so *out is written only on success.
    t_handle h = nullptr;
    t_vek_err err = json_text(d, &h, true);
    if (err)
        return err;
    *out = h;
    return VEK_ERR_NONE;
}

// The text must be zero-terminated: parsing runs to the terminator and does not consult the
// length. A text that parses but has no dictionary at the top returns success without changing d.
t_vek_err dictionary_deserializeblob(_dictionary *d, long, const char *text)
{
    if (!d || !text)
        return VEK_ERR_GENERIC;
    atom result;
    t_vek_err err = parse_json(text, &result, nullptr);
    if (err)
        return err;
    if (is_dictionary(result)) {
        _dictionary *parsed = (_dictionary *)result.a_w.w_obj;
        {
            dictionary_guard guard(d);
            // Table and entries are exchanged together, so they keep describing the same contents.
            // The object d itself stays in place, and pointers to it remain good. The inner block
            // ends the guard before the old entries are freed, so their release happens outside
            // it.
            std::swap(d->d_table, parsed->d_table);
            std::swap(d->d_entries, parsed->d_entries);
        }
        object_free(parsed);   /* it holds d's former entries now */
        return VEK_ERR_NONE;
    }
    free_result(result);   /* a top-level array leaves d as it was */
    return err;
}

_dictionary *dictionary_fromjson(const char *text)
{
    if (!text)
        return nullptr;
    atom result;
    if (parse_json(text, &result, nullptr) != 0)
        return nullptr;
    if (is_dictionary(result))
        return (_dictionary *)result.a_w.w_obj;
    free_result(result);
    return nullptr;
}

// With a positive *ac and a non-null *av, fills the caller's array up to that capacity and drops
// the rest. Otherwise it allocates an array that the caller frees with sysmem_freeptr. *ac ends as
// the number of atoms stored; empty text sets it to 0 and leaves *av untouched.
t_vek_err atom_setparse(long *ac, atom **av, const char *text)
{
    if (!ac || !av) {
        if (ac)
            *ac = 0;
        return VEK_ERR_NONE;
    }
    if (!text || !*text) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    long length = (long)std::strlen(text);
    long capacity = *ac;
    atom scratch;
    char word[8];
    // The text is read twice: first into a scratch atom to learn the count, then from position 0
    // again into an array of exactly that size. If the allocation fails, capacity becomes 0 and
    // the result is an empty list.
    if (capacity <= 0 || !*av) {
        long count = 0, pos = 0;
        while (count < kMaxParsedAtoms && readatom_flags(word, text, &pos, length, &scratch, 0))
            count++;
        *av = count ? (atom *)sysmem_newptr(count * (long)sizeof(atom)) : nullptr;
        capacity = *av ? count : 0;
    }
    long n = 0, pos = 0;
    while (n < capacity && readatom_flags(word, text, &pos, length, *av + n, 0))
        n++;
    *ac = n;
    return VEK_ERR_NONE;
}

_dictionary *dictionary_fromtext(const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    _dictionary *d = dictionary_new();
    // The count is clamped because it is passed as a short: 40000 atoms would otherwise wrap to
    // -25536, whereas now the first 32767 are used.
    if (d && ac > 0)
        attr_args_dictionary(d, (short)(ac > 32767 ? 32767 : ac), av);
    sysmem_freeptr(av);
    return d;
}

// The formatted text goes through a 4096-byte buffer, so longer results are cut before they are
// parsed. A null format gives an empty dictionary.
_dictionary *dictionary_vsprintf(const char *fmt, va_list args)
{
    char text[4096];
    if (!fmt)
        return dictionary_new();
    vsnprintf_zero(text, sizeof text, fmt, args);
    return dictionary_fromtext(text);
}

_dictionary *dictionary_sprintf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    _dictionary *d = dictionary_vsprintf(fmt, args);
    va_end(args);
    return d;
}

t_vek_err dictionary_stringify(_dictionary *d, char **text)
{
    if (!d || !text)
        return VEK_ERR_GENERIC;
    std::string out;
    dictionary_transaction_lock(d);
    stringify_into(d, 0, out);
    dictionary_transaction_unlock(d);
    // Line ends are turned into newlines over the whole text, carriage returns inside values
    // included. Trailing newlines are then removed, so an empty dictionary yields an empty string,
    // still in a block of one byte.
    for (char &c : out)
        if (c == '\r')
            c = '\n';
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    char *block = (char *)sysmem_newptr((long)out.size() + 1);
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(block, out.c_str(), out.size() + 1);
    *text = block;
    return VEK_ERR_NONE;
}

t_vek_err dictionary_dump(_dictionary *d, long recurse, long console)
{
    if (d)
        dump_into(d, recurse, console);
    return VEK_ERR_NONE;
}

void dictionary_copytoclipboard(_dictionary *d)
{
    // Without a registered clipboard class the call does nothing.
    if (!d || !class_findbyname(VEK_SYM("nobox"), VEK_SYM("clipboard")))
        return;
    void *clip = object_new(VEK_SYM("nobox"), VEK_SYM("clipboard"));
    if (!clip)
        return;
    object_method(clip, VEK_SYM("fromdictionary"), d);
    object_free(clip);
}

t_vek_err dictionary_read(const char *name, short path, _dictionary **d)
{
    if (!d)
        return VEK_ERR_GENERIC;
    *d = nullptr;
    // Three kinds of failure are told apart: the file error is returned as it came, a parse error
    // is also posted with its description, and valid JSON without a dictionary at the top gives
    // the generic error. *d stays null in all of them.
    std::string text;
    short err = path_readtext(name, path, text);
    if (err)
        return err;
    atom result;
    std::string description;
    t_vek_err parsed = parse_json(text.c_str(), &result, &description);
    if (parsed) {
        cpost("dictionary_read error in %s:\n", name);
        // The description goes through "%s" because it may contain percent signs from the file.
        cpost("%s", description.c_str());
        cpost("\n");
        return parsed;
    }
    if (is_dictionary(result)) {
        *d = (_dictionary *)result.a_w.w_obj;
        return VEK_ERR_NONE;
    }
    free_result(result);
    return VEK_ERR_GENERIC;
}

t_vek_err dictionary_write(_dictionary *d, const char *name, short path)
{
    if (!d || !name)
        return VEK_ERR_GENERIC;
    t_handle h = nullptr;
    t_vek_err err = json_text(d, &h, true);
    if (!err) {
        // The length is taken up to the terminating zero, which is not written to the file.
        const char *json = h && *h ? *h : "";
        err = path_writefile_safely(name, path, json, (long)std::strlen(json));
        if (err)
            error("error %ld writing %s", (long)err, name);
    }
    // The handle was detached from its writer, so it is released here, after the write has used
    // its text.
    sysmem_freehandle(h);
    return err;
}

t_vek_err dictionary_read_yaml(const char *name, short path, _dictionary **d)
{
    object *yaml = yaml_component();
    // The reader is found by name on the yaml object, and the cast below must match that method's
    // signature exactly. When object or method is absent, *d is not touched.
    method fn = yaml ? zgetfn(yaml, VEK_SYM("dictionary_yamlread")) : nullptr;
    if (!fn)
        return VEK_ERR_GENERIC;
    return ((t_vek_err(*)(object *, const char *, short, _dictionary **))fn)(yaml, name, path, d);
}

t_vek_err dictionary_write_yaml(_dictionary *d, const char *name, short path)
{
    object *yaml = yaml_component();
    method fn = yaml ? zgetfn(yaml, VEK_SYM("dictionary_yamlwrite")) : nullptr;
    if (!fn)
        return VEK_ERR_GENERIC;
    return ((t_vek_err(*)(object *, _dictionary *, const char *, short))fn)(yaml, d, name, path);
}

// Returns the closing brace itself, not the character after it, or null when the text does not
// start with "{" or the object is not closed.
const char *json_skipobject(const char *text)
{
    if (!text || *text != '{')
        return nullptr;
    long depth = 0;
    for (const char *p = text; *p; p++) {
        // Jumping to the closing quote keeps braces inside strings out of the count.
        if (*p == '"') {
            const char *close = std::strchr(p + 1, '"');   /* a backslash does not escape it */
            if (!close)
                return nullptr;
            p = close;
        } else if (*p == '{') {
            // In {"a":{"b":1}} the depth runs 1, 2, 1, 0, and the brace at offset 12 is returned.
            // It cannot fall below 0, since the first character is an opening brace and reaching 0
            // ends the scan.
            depth++;
        } else if (*p == '}' && --depth == 0) {
            return p;
        }
    }
    return nullptr;
}

VEK_END_C
