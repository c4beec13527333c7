// Atoms in tests: one-line makers of each atom type, atoms from message
// text and the text of atoms, as the console and the message box write
// them. Header-only and free of the test framework, so benchmarks and
// helper programs can use it too. Every function frees what the kernel
// allocated for it before returning.
#pragma once
#include "kernel/vek.h"

#include <string>
#include <vector>

namespace vektest {

inline atom A(t_atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

inline atom AF(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

inline atom AS(const char *t)
{
    atom a;
    atom_setsym(&a, gensym(t));
    return a;
}

inline atom AO(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

// An atom of any type tag with a raw payload (for types the makers lack).
inline atom AT(short type, t_atom_long payload = 0)
{
    atom a;
    a.a_type = type;
    a.a_w.w_long = payload;
    return a;
}

// The text of atoms ("" for none); flags as atom_gettext takes them
// (ATOM_GETTEXT_RAWQUOTE quotes symbols holding a space and escapes nothing).
inline std::string text_of(long argc, const atom *argv, long flags = ATOM_GETTEXT_DEFAULT)
{
    long size = 0;
    char *text = nullptr;
    if (argc > 0)
        atom_gettext(argc, argv, &size, &text, flags);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

// The text an object answers to "gettext" (a message or comment object's own text).
inline std::string gettext_of(void *o)
{
    char *text = nullptr;
    long size = 0;
    object_method(o, gensym("gettext"), &size, &text);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

// A message as a line: "selector atoms" (the selector alone without atoms).
inline std::string message_text(symbol *s, long argc, const atom *argv, long flags = ATOM_GETTEXT_RAWQUOTE)
{
    std::string line = s ? s->name : "";
    if (argc > 0)
        line += " " + text_of(argc, argv, flags);
    return line;
}

// The atoms of a text as atom_setparse reads it (no separators or dollars).
inline std::vector<atom> atoms_of(const std::string &text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text.c_str());
    std::vector<atom> out(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

// The atoms of message text as a message box reads it: commas, semicolons
// and dollar arguments are atoms of their own; trailing semicolons go.
inline std::vector<atom> message_atoms(const std::string &text)
{
    binbuf *b = binbuf_new();
    char *p = const_cast<char *>(text.c_str());
    binbuf_text(b, &p, (long)text.size());
    long n = 0;
    atom *av = nullptr;
    binbuf_getatoms(b, &n, &av);
    std::vector<atom> out(av, av + n);
    sysmem_freeptr(av);
    object_free(b);
    while (!out.empty() && out.back().a_type == ATOM_SEMI)
        out.pop_back();
    return out;
}

} // namespace vektest
