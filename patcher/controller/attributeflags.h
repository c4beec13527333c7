/* The controller's attribute edits beyond "setattr" (attributeflags.cpp):
 * colours, dictionaries of attributes, the flag edits "hide", "show",
 * "ignoreclick", "respondtoclick", "addtopresentation" and
 * "removefrompresentation", and the patcher, global and parameter
 * attribute edits. All answer 0, or -1 for a malformed call. */
#ifndef VEK_PATCHER_CONTROLLER_ATTRIBUTEFLAGS_H
#define VEK_PATCHER_CONTROLLER_ATTRIBUTEFLAGS_H
#include "patcher/controller/jpatchercontroller.h"

VEK_BEGIN_C
/* Adds the messages to the controller class. */
VEK_API void jpatchercontroller_addattributemethods(vekclass *c);

/* mode -1: the value only; 0 or 1 also whether it follows the style. */
VEK_API long jpatchercontroller_setattr(_jpatchercontroller *x, long count, atom *targets, symbol *attr, long mode,
                                        long n, atom *values);
VEK_API long jpatchercontroller_setcolorattr(_jpatchercontroller *x, long count, atom *targets, symbol *attr,
                                             long mode, const _jrgba *colour);
/* One "setattr" per entry, named "<prefix>_<key>". */
VEK_API long jpatchercontroller_dictionary_setattr(_jpatchercontroller *x, symbol *prefix, _dictionary *d, long mode,
                                                   long count, atom *targets);
VEK_API long jpatchercontroller_flagedit_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
/* argv: attribute, n, n values. */
VEK_API long jpatchercontroller_setpatcherattr_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_setpatcherattr(_jpatchercontroller *x, symbol *attr, long n, atom *values);
/* Records "setpatcherattr" with the attribute's current value on one side. */
VEK_API long jpatchercontroller_savepatcherattr(_jpatchercontroller *x, long which, symbol *attr);
/* argv: name, attribute, n, n values; no undo step. */
VEK_API long jpatchercontroller_setglobalattr_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
/* argv: parameter name, attribute, n, n values. */
VEK_API long jpatchercontroller_setparameterattr_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_setparameterattr(_jpatchercontroller *x, symbol *name, symbol *attr, long n,
                                                 atom *values);
VEK_END_C

#ifdef __cplusplus
/* The edits an object list asks for (jpatcher_objectlist.cpp): an attribute
 * of each item, each entry of a dictionary as "<prefix>_<key>" of each item,
 * and a patcher's attribute. Without a controller there is no undo: each
 * item is set directly. */
void jpatchercontroller_setattr_objects(_jpatchercontroller *controller, long count, object **items, symbol *name,
                                        long argc, atom *argv);
void jpatchercontroller_dictionary_setattr_objects(_jpatchercontroller *controller, long count, object **items,
                                                   symbol *prefix, _dictionary *d);
void jpatchercontroller_setpatcherattr_of(_jpatchercontroller *controller, void *patcher, symbol *name, long argc,
                                          atom *argv);
#endif
#endif
