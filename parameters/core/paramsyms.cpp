/* The parameter symbol record and the info-code tables.
 *
 * Both are written once during start-up, before any parameter exists, and
 * only read afterwards; the symbol-to-code table is therefore read-only
 * (unlocked) once filled, and the code-to-symbol direction is a plain array
 * indexed by code + 1. */
#include "parameters/core/paramsyms.h"
#include "kernel/vek.h"

namespace {

s_param_syms s_record;

/* Code order of the fill: the pair -1 and 0 first, then the groups as the
 * info codes were added. Code 19 has no attribute. */
struct codeentry {
    long code;
    const char *name;
};
// Each row carries its own code, so 36 can stand between 18 and 20 without shifting another entry.
// The fill writes at code + 1 without a bounds check, so a new highest code needs kMaxCode raised
// with it.
const codeentry kCodes[] = {
    {-1, ""},
    {0, "parameter_vekval"},
    {1, "parameter_type"},
    {2, "parameter_type_enable"},
    {3, "parameter_order"},
    {4, "parameter_longname"},
    {5, "parameter_shortname"},
    {6, "parameter_mmin"},
    {7, "parameter_mmax"},
    {8, "parameter_enum"},
    {12, "parameter_initial_enable"},
    {13, "parameter_initial"},
    {14, "parameter_initial_editable"},
    {15, "parameter_unitstyle"},
    {16, "parameter_exponent"},
    {17, "parameter_steps"},
    {18, "parameter_speedlim"},
    {36, "parameter_defer"},
    {20, "parameter_units"},
    {21, "parameter_info"},
    {22, "parameter_focus"},
    {23, "parameter_invisible"},
    {9, "parameter_modmode"},
    {10, "parameter_modmin"},
    {11, "parameter_modmax"},
    {24, "parameter_automation_value"},
    {25, "parameter_automation_state"},
    {26, "parameter_clipmodulation_value"},
    {27, "parameter_dirty"},
    {28, "parameter_assignment_text_midi"},
    {29, "parameter_assignment_text_key"},
    {30, "parameter_assignment_text_macro"},
    {31, "parameter_learning_mode"},
    {37, "parameter_mapping_index"},
    {32, "parameter_fileref_path"},
    {33, "parameter_fileref_displaypath"},
    {34, "parameter_fileref_displayname"},
    {35, "devicestatechanged"},
    {38, "parameter_noblobcache"},
    {39, "parameter_range"},
};
constexpr long kMaxCode = 39;

// One slot for each code from -1 to kMaxCode: code -1 lands at index 0, code 39 at index 40. Index
// 20, for code 19, is never written and stays null, which the lookup turns into the empty symbol.
symbol *s_type2sym[kMaxCode + 2];
// Doubles as the ready mark: both lookups test it before they touch either table.
_hashtab *s_sym2type = nullptr;

const char *const kUnitStyles[PARAM_UNITSTYLE_COUNT] = {"Int",           "Float",        "Time (ms)",
                                                          "Frequency (Hz)", "Loudness (dB)", "Percent (%)",
                                                          "Pan",           "Semitone",     "Midi Note",
                                                          "Custom",        "Native (Type)"};
const char *const kTypes[PARAM_TYPE_COUNT] = {"Float", "Int", "Enum", "Blob", "File"};
const char *const kModModes[PARAM_MODMODE_COUNT] = {"None", "Unipolar", "Bipolar", "Additive", "Absolute"};
const char *const kVisibility[PARAM_VISIBILITY_COUNT] = {"Automated and Stored", "Stored Only", "Hidden"};

// N is deduced from both arrays, so a label array and a text table of different lengths do not
// compile.
template <size_t N> void translate(symbol *(&out)[N], const char *const (&texts)[N])
{
    for (size_t i = 0; i < N; i++)
        out[i] = gensym_tr(texts[i]);
}

} // namespace

VEK_BEGIN_C

s_param_syms *s_ps = &s_record;

void parameter_symbol_init(void)
{
#define VEK_PARAM_SYMBOL_INTERN(field, text) s_record.field = gensym(text);
    VEK_PARAM_SYMBOLS(VEK_PARAM_SYMBOL_INTERN)
#undef VEK_PARAM_SYMBOL_INTERN
    translate(s_record.unitstyle_labels, kUnitStyles);
    translate(s_record.type_labels, kTypes);
    translate(s_record.modmode_labels, kModModes);
    translate(s_record.visibility_labels, kVisibility);
}

void parameter_symtab_init(void)
{
    // A second call would otherwise build another table and drop the pointer to the first.
    if (s_sym2type)
        return;
    _hashtab *t = hashtab_new(0);
    // The stored values are plain numbers, not objects, so the table is told to treat them as
    // data.
    hashtab_flags(t, HASHTAB_FLAG_DATA);
    for (const codeentry &e : kCodes) {
        symbol *s = gensym(e.name);
        s_type2sym[e.code + 1] = s;
        hashtab_storelong(t, s, e.code);
    }
    hashtab_readonly(t, 1);
    // Published last, after every row is in both tables, so a non-null pointer means that the fill
    // is complete.
    s_sym2type = t;
}

symbol *object_parameter_type2symbol(long code)
{
    // The range test comes before the index is formed: -1 maps to slot 0, while -2 or 40 would
    // fall outside the array.
    symbol *s = s_sym2type && code >= -1 && code <= kMaxCode ? s_type2sym[code + 1] : nullptr;
    return s ? s : VEK_SYM("");
}

long object_parameter_symbol2type(symbol *s)
{
    // The lookup writes a t_atom_long, which need not be as wide as long, hence the separate
    // variable and the cast on return. The empty symbol is stored with code -1, so finding it and
    // finding nothing give the same answer.
    t_atom_long code = -1;
    if (!s_sym2type || !s || hashtab_lookuplong(s_sym2type, s, &code) != VEK_ERR_NONE)
        return -1;
    return (long)code;
}

VEK_END_C
