/* The device helpers (tarnapi.h). Every block is sized exactly for what
 * goes into it. */
#include "externals/tarn/tarnapi.h"

#include <cstring>
#include <string>

namespace {

const char kQuot[] = "&quot;";
constexpr size_t kQuotLen = sizeof kQuot - 1;

char *block_of(const std::string &s)
{
    char *out = (char *)sysmem_newptr((long)s.size() + 1);
    if (out)
        std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

object *patcher_of(object *x)
{
    void *p = nullptr;
    if (!x || object_obex_lookup(x, gensym("#P"), &p) != VEK_ERR_NONE)
        return nullptr;
    return (object *)p;
}

long asks(object *x, const char *message)
{
    object *p = patcher_of(x);
    return p && object_method(p, gensym(message)) ? 1 : 0;
}

} // namespace

VEK_BEGIN_C

char *tarn_api_restring_fromtarn(const char *text)
{
    if (!text)
        return nullptr;
    std::string out;
    out.reserve(std::strlen(text) + 1);
    for (const char *c = text; *c; c++) {
        if (*c == '&' && std::strncmp(c, kQuot, kQuotLen) == 0) {
            out += "\\\"";
            c += kQuotLen - 1;
        } else {
            if (*c == ',' || *c == ';')
                out += '\\';
            out += *c;
        }
    }
    return block_of(out);
}

char *tarn_api_restring_totarn(char *text)
{
    if (!text)
        return nullptr;
    std::string out;
    for (const char *c = text; *c; c++) {
        if (*c == '\\' && (c[1] == ',' || c[1] == ';'))
            continue;
        out += *c;
    }
    sysmem_freeptr(text);
    return block_of(out);
}

long tarn_api_enquote_string(const char *text, char **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!text || !std::strchr(text, '"'))
        return -1;
    std::string s;
    for (const char *c = text; *c; c++) {
        if (*c == '"')
            s += kQuot;
        else
            s += *c;
    }
    *out = block_of(s);
    return *out ? 0 : -1;
}

void tarn_api_enquote_atoms(long count, const atom *atoms, long *outcount, atom **outatoms)
{
    if (count <= 0 || !atoms || !outcount || !outatoms)
        return;
    atom *out = (atom *)sysmem_newptr(count * (long)sizeof(atom));
    if (!out)
        return;
    for (long i = 0; i < count; i++) {
        out[i] = atoms[i];
        if (atom_gettype(atoms + i) != ATOM_SYM)
            continue;
        char *quoted = nullptr;
        if (tarn_api_enquote_string(atom_getsym(atoms + i)->name, &quoted) == 0) {
            atom_setsym(out + i, gensym(quoted));
            sysmem_freeptr(quoted);
        }
    }
    *outcount = count;
    *outatoms = out;
}

char *tarn_api_unquote(const char *text)
{
    if (!text)
        return nullptr;
    const char *c = text;
    if (*c == '"')
        c++;
    std::string s;
    for (; *c; c++) {
        if (*c == '\\') {
            if (!c[1])
                break;
            c++;
        }
        s += *c;
    }
    if (!s.empty() && s.back() == '"')
        s.pop_back();
    return block_of(s);
}

long tarn_api_dictionary_fromstring(const char *text, _dictionary **dictionary, symbol **name)
{
    if (!text || text[0] != '"' || text[1] != '{' || !dictionary || !name)
        return -1;
    object *reader = (object *)object_new(gensym("nobox"), gensym("jsonreader"));
    if (!reader)
        return -1;
    char *plain = tarn_api_unquote(text);
    long result = -1;
    atom got;
    atom_setobj(&got, nullptr);
    if (plain && !object_method(reader, gensym("parse"), plain, &got)) {
        object *made = atom_getobj(&got);
        if (!made) {
            result = 0;
        } else if (object_classname(made) == gensym("dictionary")) {
            if (*name && !*(*name)->name)
                *name = nullptr;
            *dictionary = dictobj_register((_dictionary *)made, name);
            result = *dictionary ? 0 : -1;
        } else {
            object_free(made);
        }
    }
    sysmem_freeptr(plain);
    object_free(reader);
    return result;
}

const char *tarn_api_firsttoken(const char *text, char *out, size_t outsize)
{
    if (!text || !out)
        return nullptr;
    const bool quoted = *text == '"';
    const char *start = quoted ? text + 1 : text;
    const char *end = std::strchr(start, quoted ? '"' : ' ');
    if (!end || (size_t)(end - start) + 1 > outsize)
        return nullptr;
    std::memcpy(out, start, (size_t)(end - start));
    out[end - start] = 0;
    const char *rest = end + 1;
    while (*rest && charset_isspace((unsigned char)*rest))
        rest++;
    return rest;
}

long is_host_tarn(object *x) { return asks(x, "isintarn"); }

long is_host_vektilde(object *x) { return asks(x, "isinvektilde"); }

long set_persistent_mapping_availability(object *x, long *availability)
{
    if (availability)
        *availability = 1;
    object *p = patcher_of(x);
    if (!p)
        return 0;
    t_atom_long type = 0;
    if (object_obex_lookuplong(p, gensym("###tvkdtype###"), &type) != VEK_ERR_NONE)
        return 0;
    const t_fourcc kind = (t_fourcc)type;
    if (kind == VEK_FOURCC('n', 'a', 't', 't') || kind == VEK_FOURCC('n', 'a', 'g', 'g')) {
        if (availability)
            *availability = 0;
        object_attr_setdisabled(x, gensym("_persistence"), 1);
    }
    return 0;
}

VEK_END_C
