/* The symbols every parameter module compares by identity, and the table
 * of parameter info codes.
 *
 * The record is filled once by parameter_symbol_init on the main thread
 * before any parameter exists and is only read afterwards, from any thread;
 * each field holds the symbol of the text its entry in the list names. The
 * code tables are made once by parameter_symtab_init and never change. */
#ifndef VEK_PARAMETERS_CORE_PARAMSYMS_H
#define VEK_PARAMETERS_CORE_PARAMSYMS_H
#include "kernel/types.h"

/* X(field, text): one symbol of the record. */
#define VEK_PARAM_SYMBOLS(X)                                                                                     \
    /* enable and method hooks */                                                                               \
    X(parameter_enable, "parameter_enable") X(parameter_disable, "parameter_disable")                           \
    X(real_method, "real_method") X(pre_method, "pre_method") X(post_method, "post_method")                     \
    /* class and object names */                                                                                \
    X(param_object, "param_object") X(param_hub, "param_hub") X(_parameter, "_parameter")                       \
    X(_parameter_hub, "_parameter_hub") X(_parameter_hash, "_parameter_hash") X(valueof, "valueof")             \
    X(vft_kernel, "vft_kernel") X(tarn_remote, "tarn.remote~") X(_remote_hash, "_remote_hash")                 \
    X(tarn_modulate, "tarn.modulate~") X(_modulate_hash, "_modulate_hash")                                     \
    /* parameter attributes */                                                                                  \
    X(parameter_type, "parameter_type") X(parameter_type_enable, "parameter_type_enable")                       \
    X(parameter_path, "parameter_path") X(parameter_linknames, "parameter_linknames")                           \
    X(parameter_scriptname, "parameter_scriptname") X(parameter_longname, "parameter_longname")                 \
    X(parameter_shortname, "parameter_shortname") X(parameter_mmin, "parameter_mmin")                           \
    X(parameter_mmax, "parameter_mmax") X(parameter_vekval, "parameter_vekval")                                 \
    X(parameter_range, "parameter_range") X(parameter_enum, "parameter_enum")                                   \
    X(parameter_lmin, "parameter_lmin") X(parameter_lmax, "parameter_lmax")                                     \
    X(parameter_tarnval, "parameter_tarnval") X(parameter_modmode, "parameter_modmode")                         \
    X(parameter_modmin, "parameter_modmin") X(parameter_modmax, "parameter_modmax")                             \
    X(parameter_modrange, "parameter_modrange") X(parameter_initial, "parameter_initial")                       \
    X(parameter_initial_enable, "parameter_initial_enable")                                                     \
    X(parameter_initial_editable, "parameter_initial_editable") X(parameter_order, "parameter_order")           \
    X(parameter_index, "parameter_index") X(parameter_unitstyle, "parameter_unitstyle")                         \
    X(parameter_exponent, "parameter_exponent") X(parameter_steps, "parameter_steps")                           \
    X(parameter_speedlim, "parameter_speedlim") X(parameter_defer, "parameter_defer")                           \
    X(parameter_units, "parameter_units") X(parameter_info, "parameter_info")                                   \
    X(parameter_bogus, "parameter_bogus") X(parameter_focus, "parameter_focus")                                 \
    X(parameter_invisible, "parameter_invisible") X(parameter_mapping_index, "parameter_mapping_index")         \
    X(parameter_annotation_name, "parameter_annotation_name") X(parameter_enum_icons, "parameter_enum_icons")   \
    X(parameter_noblobcache, "parameter_noblobcache") X(parameter_mappable, "parameter_mappable")               \
    X(parameter_valuemodified, "parameter_valuemodified") X(parameter_dirty, "parameter_dirty")                 \
    /* private attribute twins, touched to notify the inspector */                                              \
    X(_parameter_type, "_parameter_type") X(_parameter_range, "_parameter_range")                               \
    X(_parameter_modmode, "_parameter_modmode") X(_parameter_modrange, "_parameter_modrange")                   \
    X(_parameter_initial, "_parameter_initial") X(_parameter_unitstyle, "_parameter_unitstyle")                 \
    X(_parameter_exponent, "_parameter_exponent") X(_parameter_steps, "_parameter_steps")                       \
    X(_parameter_speedlim, "_parameter_speedlim") X(_parameter_defer, "_parameter_defer")                       \
    X(_parameter_units, "_parameter_units") X(_parameter_info, "_parameter_info")                               \
    X(_parameter_invisible, "_parameter_invisible") X(_parameter_mapping_index, "_parameter_mapping_index")     \
    X(_parameter_enum_icons, "_parameter_enum_icons") X(_parameter_initinfo, "_parameter_initinfo")             \
    /* host values and state */                                                                                 \
    X(parameter_automation_value, "parameter_automation_value")                                                 \
    X(parameter_clipmodulation_value, "parameter_clipmodulation_value")                                         \
    X(parameter_parammodulation_value, "parameter_parammodulation_value")                                       \
    X(parameter_automation_state, "parameter_automation_state") X(getparameterstate, "getparameterstate")       \
    X(getparamvalue_typemanual, "getparamvalue_typemanual") X(param_automate, "param_automate")                 \
    X(param_clipmodulate, "param_clipmodulate") X(param_parammodulate, "param_parammodulate")                   \
    /* mapping */                                                                                               \
    X(parameter_assignment_text_midi, "parameter_assignment_text_midi")                                         \
    X(parameter_assignment_text_key, "parameter_assignment_text_key")                                           \
    X(parameter_assignment_text_macro, "parameter_assignment_text_macro")                                       \
    X(parameter_learning_mode, "parameter_learning_mode") X(learning, "learning") X(midi, "midi") X(key, "key") \
    /* file references and blobs */                                                                             \
    X(parameter_fileref_path, "parameter_fileref_path")                                                         \
    X(parameter_fileref_displaypath, "parameter_fileref_displaypath")                                           \
    X(parameter_fileref_displayname, "parameter_fileref_displayname") X(blob, "blob")                           \
    X(serializeblob, "serializeblob") X(deserializeblob, "deserializeblob") X(fileref, "fileref")               \
    X(blob_changed, "blob_changed") X(relink, "relink")                                                         \
    /* hub and device messages */                                                                               \
    X(loadbang_parameter, "loadbang_parameter") X(enumenabled, "enumenabled") X(deviceselected, "deviceselected") \
    X(devicestatechanged, "devicestatechanged") X(getdevicestate, "getdevicestate") X(focus, "focus")           \
    X(bankschanged, "bankschanged") X(gethub, "gethub") X(old_longname, "old_longname")                         \
    X(param_modify, "param_modify") X(param_add, "param_add") X(param_remove, "param_remove")                   \
    X(param_valuechanged, "param_valuechanged")                                                                 \
    /* patcher keys */                                                                                          \
    X(parameters, "parameters") X(parameterbanks, "parameterbanks") X(parameter_overrides, "parameter_overrides") \
    X(inherited_shortname, "inherited_shortname")                                                               \
    /* inspector visibility tags */                                                                             \
    X(showonlyinTarn9, "showonlyinTarn9") X(showforblob, "showforblob") X(showforfile, "showforfile")           \
    /* reserved class-record keys */                                                                            \
    X(parameter_minmax_setting, "##parameter_minmax_setting##")                                                 \
    X(parameter_prototype, "##parameter_prototype##") X(parameter_hasminmax, "##parameter_hasminmax##")         \
    X(parameter_minmax, "##parameter_minmax##")                                                                 \
    /* overrides */                                                                                             \
    X(override_minimum, "override_minimum") X(override_maximum, "override_maximum")                             \
    X(override_size, "override_size") X(override_watch, "override_watch")                                       \
    /* accessor hooks */                                                                                        \
    X(getter, "getter") X(setter, "setter") X(enumgetter, "enumgetter") X(enumsetter, "enumsetter")

/* These counts size both the label arrays of the record and the text tables that fill them, so a
   new style, type or mode needs its count raised and its text added together. Too many texts for a
   count do not compile, but too few do: the remaining entries become null pointers, which would
   then be handed to the translation call. New entries must also keep the code order, since a label
   is found by its position. */
enum { PARAM_UNITSTYLE_COUNT = 11, PARAM_TYPE_COUNT = 5, PARAM_MODMODE_COUNT = 5, PARAM_VISIBILITY_COUNT = 3 };

/* The list above is expanded twice: here each entry declares a field, and in parameter_symbol_init
   the same entry fills it. One new X line is therefore enough to add a symbol, and a field cannot
   be declared without being filled. Adding, removing or moving an entry shifts the fields behind
   it, so all code that reads the record must be rebuilt with the same list. Field and text may
   differ: tarn_remote holds the symbol "tarn.remote~", and parameter_minmax holds
   "##parameter_minmax##". */
typedef struct s_param_syms {
#define VEK_PARAM_SYMBOL_FIELD(field, text) symbol *field;
    VEK_PARAM_SYMBOLS(VEK_PARAM_SYMBOL_FIELD)
#undef VEK_PARAM_SYMBOL_FIELD
    /* translated labels, in code order */
    symbol *unitstyle_labels[PARAM_UNITSTYLE_COUNT];
    /* Indexed by parameter type: 0 is Float, 1 Int, 2 Enum, 3 Blob and 4 File. The symbols come
       from the translating call, so their text may depend on the language; compare the type code,
       not the label. */
    symbol *type_labels[PARAM_TYPE_COUNT];
    /* Indexed by modulation mode, from 0 for None to 4 for Absolute. Like the other labels these
       are filled by parameter_symbol_init, after the fields of the list. */
    symbol *modmode_labels[PARAM_MODMODE_COUNT];
    /* Indexed by visibility code: 0 is "Automated and Stored", 1 "Stored Only" and 2 "Hidden",
       each as translated. */
    symbol *visibility_labels[PARAM_VISIBILITY_COUNT];
} s_param_syms;

/* The pointer itself is set by static initialisation and is never null; only the fields it leads
   to wait for the init call. Code that reads a field too early therefore gets a null symbol, not a
   bad record pointer. */
VEK_BEGIN_C
/* The record; every field is null until parameter_symbol_init has run. */
VEK_API extern s_param_syms *s_ps;

/* Fills the listed symbols first and the translated labels after them. Unlike
   parameter_symtab_init it has no guard, so each call writes every field again. The two init
   functions do not depend on each other: the code tables intern their own names, and because equal
   text gives the same symbol, s_ps->parameter_order is identical to
   object_parameter_type2symbol(3). */
VEK_API void parameter_symbol_init(void);
/* Both code tables, once; a second call changes nothing. */
VEK_API void parameter_symtab_init(void);
/* The attribute symbol of an info code; the empty symbol for a code
 * without one or before the tables exist. */
VEK_API symbol *object_parameter_type2symbol(long code);
/* The info code of an attribute symbol, -1 when it has none. */
VEK_API long object_parameter_symbol2type(symbol *s);
/* The two lookups are inverse for every code that has an attribute: 3 gives parameter_order, and
   parameter_order gives 3. A code without one does not survive the round trip: 19 gives the empty
   symbol, which gives -1. */
VEK_END_C
#endif
