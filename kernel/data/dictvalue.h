/* Values between dictionaries and patchers. Inside a patcher a dictionary,
 * array or string never travels as a bare object pointer but by name:
 * incoming names become private copies before they are stored (value
 * conversion), outgoing objects become names (atom safety), and a stored
 * value leaves an outlet as a message that carries names (value output).
 * Also the type name of an atom and the check of a dictionary against a
 * template. */
#ifndef VEK_KERNEL_DATA_DICTVALUE_H
#define VEK_KERNEL_DATA_DICTVALUE_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Value conversion into out (room for argc atoms; may be av itself); the
 * output count, never above argc. The single symbol "obj:ns:name" of a
 * registered dictionary, array or string, and with the pair form (the
 * "2" variant) the two symbols "dictionary"/"array"/"string" and a name,
 * become a new copy; an object atom of those classes (or of their script
 * wrappers) a copy too; other objects stay as they are. The copies are the
 * caller's (normally the receiving dictionary's). */
VEK_API long dictobj_convertatoms(long argc, const atom *av, void *unused, atom *out);
VEK_API long dictobj_convertatoms2(long argc, const atom *av, atom *out);

/* Atom safety: an object atom becomes a name. With flags 1 an unnamed
 * dictionary, array or string is registered under a unique name and one
 * reference is taken for the caller (give it back with dictobj_atom_release
 * on the original atom, or the name space's release function); without,
 * it becomes "<class>_object". Another object becomes "<other-object>".
 * 1 when replaced by "<other-object>" or left for want of an object. */
VEK_API long dictobj_atom_safety(atom *a);
VEK_API long dictobj_atom_safety_flags(atom *a, long flags);
/* One reference back when the atom holds a dictionary or an atom array. */
VEK_API void dictobj_atom_release(const atom *a);

/* A prepared list out of an outlet: with a non-empty prefix as a message
 * of that selector, one object atom by name, otherwise as outlet_atoms. */
VEK_API void outlet_atoms_prefix(outlet *x, symbol *prefix, long argc, atom *argv);
/* A dictionary value out of an outlet, the prefix (normally the key) as
 * selector; objects go by name. Legacy on sends several atoms led by an
 * object as one name per object; off, as one new registered array. */
VEK_API void dictobj_outlet_atoms(outlet *x, long argc, atom *argv);
VEK_API void dictobj_outlet_atoms_prefix(outlet *x, symbol *prefix, long argc, atom *argv);
VEK_API void dictobj_outlet_atoms_prefix_ext(outlet *x, symbol *prefix, long argc, atom *argv, long legacy);
/* The array's atoms as one message: a symbol first its selector, else a list. */
VEK_API void outlet_atomarray(outlet *x, _atomarray *a);

/* "null", "int", "float", "symbol", a class name ("array" for atom
 * arrays), or the empty symbol. */
VEK_API symbol *dictobj_atomtotype(const atom *a);
/* 1 when every key of the template is in the candidate with a matching
 * value ("*" matches anything, a dictionary recursively). */
VEK_API long dictobj_validate(_dictionary *templ, _dictionary *candidate);
VEK_END_C
#endif
