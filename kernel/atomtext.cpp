/* The text form of atoms (atom_gettext and its relatives), and reading
 * such text back into atoms through the message-text tokenizer.
 *
 * Writing agrees with the tokenizer: a symbol that holds a blank is
 * written in double quotes, and outside quotes every character it would
 * take as a separator ("," ";") or as the start of an argument ("$" and a
 * digit) is escaped with a backslash, so the default form (with 0x200 for
 * symbols that look like numbers) reads back into the same atoms.
 */
#include "kernel/atom.h"
#include "kernel/binbuf.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/stringobj.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include "kernel/text.h"
#include "kernel/textquote.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* An object's text: a string's own text, else its "getvaluetext" answer,
 * else its class name. */
void append_object(std::string &out, object *o, long flags)
{
    if (!o || !object_valid(o)) {
        out += "<nogood_object>";
        return;
    }
    symbol *cls = object_classname(o);
    if (cls == VEK_SYM("string")) {
        const char *t = string_getptr((_string *)o);
        out += t ? t : "";
        return;
    }
    symbol *sel = VEK_SYM("getvaluetext");
    if (messlist *m = class_mess(object_class(o), sel)) {
        if (m->m_type[0] == ATOM_CANT) {
            long size = 0;
            char *text = nullptr;
            auto err = (t_vek_err)(t_ptr_int)object_method(o, sel, &size, &text, flags);
            if (err == VEK_ERR_NONE && text) {
                out += text;
                sysmem_freeptr(text);
                return;
            }
            sysmem_freeptr(text);
        } else if (m->m_type[0] == ATOM_GIMMEBACK) {
            atom rv = {};
            if (object_method_typed(o, sel, 0, nullptr, &rv) == VEK_ERR_NONE) {
                if (rv.a_type == ATOM_SYM && rv.a_w.w_sym) {
                    out += rv.a_w.w_sym->name;
                    return;
                }
                if (atomisstring(&rv)) {
                    out += string_getptr((_string *)rv.a_w.w_obj);
                    return;
                }
            }
        }
    }
    out += cls->name;
}

void append_atom(std::string &out, const atom *a, long flags)
{
    switch (a->a_type) {
    case ATOM_LONG:
        out += std::to_string(a->a_w.w_long);
        break;
    case ATOM_FLOAT:
        text_append_float(out, a->a_w.w_float, flags);
        break;
    case ATOM_SYM:
        text_append_symbol(out, a->a_w.w_sym ? a->a_w.w_sym->name : "", flags);
        break;
    case ATOM_OBJ:
        append_object(out, a->a_w.w_obj, flags);
        break;
    case ATOM_SEMI:
        out += ';';
        break;
    case ATOM_COMMA:
        out += ',';
        break;
    case ATOM_DOLLAR:
        out += '$';
        out += std::to_string(a->a_w.w_long);
        break;
    case ATOM_DOLLSYM: {
        const char *t = a->a_w.w_sym ? a->a_w.w_sym->name : "";
        if (t[0] != '$')
            out += '$';
        out += t;
        break;
    }
    default:
        out += "<unknown>";
        break;
    }
}

std::string atoms_text(long count, const atom *atoms, long flags)
{
    std::string out;
    const char *sep = (flags & ATOM_GETTEXT_COMMASEP) ? ", " : " ";
    for (long i = 0; i < count; i++) {
        if (i)
            out += sep;
        append_atom(out, atoms + i, flags);
    }
    return out;
}

/* Calls fn(atom) for each atom the message-text tokenizer reads. */
template <class F>
void read_atoms(const char *text, F fn)
{
    long pos = 0, length = (long)std::strlen(text);
    atom a;
    while (readatom_flags(nullptr, text, &pos, length, &a, 0))
        fn(a);
}

} // namespace

VEK_BEGIN_C

t_vek_err atom_gettext(long count, const atom *atoms, long *size, char **text, long flags)
{
    if (!size || !text)
        return VEK_ERR_INVALID_PTR;
    if (count > 0 && !atoms)
        return VEK_ERR_GENERIC;
    std::string out = atoms_text(count > 0 ? count : 0, atoms, flags);
    if (*text && *size > 0) {
        strncpy_zero(*text, out.c_str(), *size);
        return VEK_ERR_NONE;
    }
    char *block = (char *)sysmem_newptr((long)out.size() + 1);
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(block, out.c_str(), out.size() + 1);
    *text = block;
    *size = (long)out.size() + 1;
    return VEK_ERR_NONE;
}

void atom_string(const atom *a, char *buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    if (!a) {
        buffer[0] = 0;
        return;
    }
    std::string out;
    append_atom(out, a, ATOM_GETTEXT_NOQUOTE);
    strncpy_zero(buffer, out.c_str(), size);
}

void atoms_totext(char *buffer, long count, const atom *atoms)
{
    if (!buffer)
        return;
    std::string out;
    for (long i = 0; atoms && i < count; i++) {
        if (i)
            out += ' ';
        if (atoms[i].a_type == ATOM_FLOAT) {
            char num[400]; /* "%f" of the largest double fits */
            auto r = std::to_chars(num, num + sizeof num, atoms[i].a_w.w_float, std::chars_format::fixed, 6);
            out.append(num, r.ptr);
        } else
            append_atom(out, atoms + i, 0);
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
}

t_vek_err text_toatoms(const char *text, long *count, atom **atoms)
{
    if (!text || !count || !atoms)
        return VEK_ERR_INVALID_PTR;
    *count = 0;
    *atoms = nullptr;
    /* most texts are a few atoms: they are read into place, longer ones spill */
    atom local[16];
    std::vector<atom> spill;
    long n = 0;
    read_atoms(text, [&](const atom &a) {
        if (n == 16)
            spill.assign(local, local + 16);
        if (n < 16)
            local[n] = a;
        else
            spill.push_back(a);
        n++;
    });
    if (n == 0)
        return VEK_ERR_NONE;
    atom *av = (atom *)sysmem_newptr((long)sizeof(atom) * n);
    if (!av)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_copy(n, n <= 16 ? local : spill.data(), av);
    *count = n;
    *atoms = av;
    return VEK_ERR_NONE;
}

long text_toatomcount(const char *text)
{
    long n = 0;
    if (text)
        read_atoms(text, [&](const atom &) { n++; });
    return n;
}

VEK_END_C
