/* Parameter banks (see parambanks.h). */
#include "parameters/hub/parambanks.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramsyms.h"
#include "parameters/hub/paramhub.h"
#include "kernel/data/dictionary.h"
#include "kernel/vek.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps a hub's parameter banks as a list of records ordered by index, and offers them as
// functions, as class messages and as one state attribute. The list is made on first use by
// param_banks_getbanks, from the saved dictionary when there is one, else from the parameters'
// mapping indexes. New banks and edits are prepared in a separate record, checked by verify
// against the hub's parameters, and then put into the list; a slot without a parameter holds the
// symbol "-". The plain calls then count a refresh, which a queue element later passes on to the
// device and the banks window. The _fromcontroller calls message the window directly instead.
symbol *dash() { return VEK_SYM("-"); }

// Builds a record that belongs to no list yet, so the caller must add it to one or free it. Slots
// beyond ac stay "-", and atoms beyond PARAM_BANK_SLOTS are ignored.
t_param_bank *new_record(_linklist *list, t_atom_long index, symbol *name, long ac, const atom *av)
{
    auto *r = (t_param_bank *)sysmem_newptrclear(sizeof(t_param_bank));
    if (!r)
        return nullptr;
    // A negative index means "at the end": with banks 0 to 2 in the list its size is 3, which is
    // the next free index as long as the list has no gaps.
    r->index = index < 0 ? (t_atom_long)linklist_getsize(list) : index;
    r->name = name ? name : gensym("");
    for (long i = 0; i < PARAM_BANK_SLOTS; ++i) {
        r->params[i] = dash();
        if (i < ac && av) {
            char *text = nullptr;
            long size = 0;
            // Going through text lets an atom that is no symbol name a parameter too, for example
            // one whose long name is a number. The text is allocated for this call and has to be
            // freed once the symbol exists.
            if (atom_gettext(1, av + i, &size, &text, ATOM_GETTEXT_NOQUOTE) == VEK_ERR_NONE && text)
                r->params[i] = gensym(text);
            if (text)
                sysmem_freeptr(text);
        }
    }
    return r;
}

t_param_bank *copy_record(const t_param_bank *b)
{
    auto *r = (t_param_bank *)sysmem_newptr(sizeof(t_param_bank));
    if (r)
        *r = *b;
    return r;
}

/* Slots that name no indexed, automatable parameter become "-". */
bool verify(t_param_hub *x, object *client, t_param_bank *r)
{
    // An index out of range is the one thing that rejects a record. Bad slots are reported and
    // emptied, and the bank is still accepted.
    if (r->index < 0 || r->index >= PARAM_BANKS_MAX) {
        object_error(client, "bad index for parameter bank");
        return false;
    }
    if (!r->name)
        r->name = gensym("");
    for (symbol *&slot : r->params) {
        // Empty names come from from_automapping, which fills its unused slots with the empty
        // symbol; turning them into "-" first keeps them from being reported as missing
        // parameters.
        if (!slot || slot == gensym(""))
            slot = dash();
        if (slot == dash())
            continue;
        t_param_object *p = nullptr;
        param_hub_getnamedparameter(x, slot, &p);
        if (!p) {
            object_error(client, "parameter '%s' not found", slot->name);
            slot = dash();
        } else if (p->parameter_type > PARAM_TYPE_ENUM) {
            object_error(client, "parameter '%s' cannot be automated (nor in a bank)", slot->name);
            slot = dash();
        }
    }
    // Whatever passes here counts as a real bank, so editing a placeholder turns it into one that
    // a later insert shifts instead of replacing.
    r->placeholder = 0;
    return true;
}

// Nonzero when a belongs before b, which gives ascending order; append_and_sort relies on the last
// record having the highest index.
long by_index(void *a, void *b) { return ((t_param_bank *)a)->index < ((t_param_bank *)b)->index; }

// Returns the position in the list, or -1, and hands out the list's own record, not a copy.
// Position and bank index are the same number only while the list has no gaps, so callers that
// need a position take it from here.
long find(_linklist *list, t_atom_long index, t_param_bank **out)
{
    for (long i = 0, n = (long)linklist_getsize(list); i < n; ++i) {
        auto *b = (t_param_bank *)linklist_getindex(list, i);
        if (b->index == index) {
            if (out)
                *out = b;
            return i;
        }
    }
    if (out)
        *out = nullptr;
    return -1;
}

/* Appends, sorts, and fills every gap below a bank with placeholders. */
void append_and_sort(_linklist *list, t_param_bank *r)
{
    linklist_append(list, r);
    linklist_sort(list, by_index);
    auto *last = (t_param_bank *)linklist_last(list, nullptr);
    // Indexes are unique at this point, so a list without gaps has exactly last index + 1 records.
    // Banks 0 and 1 plus a new bank 4 give size 3 against 5, so the holes 2 and 3 must be made.
    if (linklist_getsize(list) == last->index + 1)
        return;
    long n = (long)linklist_getsize(list);
    t_param_bank **all = (t_param_bank **)sysmem_newptr(sizeof(t_param_bank *) * (size_t)n);
    if (!all)
        return;
    linklist_makearray(list, (void **)all, n);
    // Chucking takes the records out without freeing them, which matters because the same pointers
    // are appended again below. Deleting them here would leave the array pointing at freed memory.
    for (long i = n - 1; i >= 0; --i)
        linklist_chuckindex(list, i);
    t_atom_long next = 0;
    for (long i = 0; i < n; ++i) {
        // next is the lowest index not yet in the rebuilt list. For records 0, 1 and 4 it stands
        // at 2 when 4 is reached, so placeholders 2 and 3 go in before it.
        for (; next < all[i]->index; ++next)
            if (t_param_bank *hole = new_record(list, next, gensym(""), 0, nullptr)) {
                hole->placeholder = 1;
                linklist_append(list, hole);
            }
        linklist_append(list, all[i]);
        next = all[i]->index + 1;
    }
    sysmem_freeptr(all);
}

// Adds a bank at an index in one of three ways: a free index is appended and sorted in, a
// placeholder is replaced, and a real bank is pushed up together with all banks after it. Returns
// 0, or -1 with the list unchanged.
long insert(t_param_hub *x, object *client, _linklist *list, t_atom_long index, symbol *name, long ac,
            const atom *av)
{
    if (!list || !name)
        return -1;
    t_param_bank *r = new_record(list, index, name, ac, av);
    if (!r)
        return -1;
    if (!verify(x, client, r)) {
        // The list does not own the record yet, so it has to be freed here.
        sysmem_freeptr(r);
        return -1;
    }
    t_param_bank *found = nullptr;
    // A negative index is not looked up, since new_record has already turned it into the end of
    // the list.
    long at = index < 0 ? -1 : find(list, index, &found);
    if (!found) {
        append_and_sort(list, r);
    } else if (found->placeholder) {
        // The new record goes in first, which moves the placeholder to at + 1, where it is
        // deleted. The neighbours keep their indexes because the count does not change.
        linklist_insertindex(list, r, at);
        linklist_deleteindex(list, at + 1);
    } else {
        linklist_insertindex(list, r, at);
        // Inserting at 1 among banks 0, 1 and 2 puts the new bank at position 1, and the loop
        // renumbers the old 1 and 2 to 2 and 3. Starting at at + 1 leaves the new record's own
        // index alone.
        for (long i = at + 1, n = (long)linklist_getsize(list); i < n; ++i)
            ((t_param_bank *)linklist_getindex(list, i))->index++;
    }
    return 0;
}

long remove(object *client, _linklist *list, t_atom_long index)
{
    if (!list || index < 0)
        return -1;
    long at = find(list, index, nullptr);
    if (at < 0) {
        if (index == 0)
            object_error(client, "cannot delete Best of Bank");
        else
            object_error(client, "cannot delete missing bank %d", (int)index);
        return -1;
    }
    linklist_deleteindex(list, at);
    // The records after the deleted one have moved down a position, so their indexes follow:
    // deleting 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and 2, and no gap is left.
    for (long i = at, n = (long)linklist_getsize(list); i < n; ++i)
        ((t_param_bank *)linklist_getindex(list, i))->index--;
    return 0;
}

// Setting a queue element that is already set does not queue it twice, so the counter keeps the
// number of changes. Three changes before the queue runs lead to three rounds in
// param_banks_do_bankschanged.
void schedule_refresh(t_param_hub *x)
{
    x->banks_refreshes++;
    if (x->banks_qelem)
        qelem_set(x->banks_qelem);
}

void refresh_qfn(t_param_hub *x) { param_banks_do_bankschanged(x); }

_linklist *new_list()
{
    _linklist *l = linklist_new();
    // The list owns its records as plain memory blocks: deleting an entry, clearing the list or
    // freeing it releases them.
    linklist_flags(l, LINKLIST_FLAG_MEMORY);
    return l;
}

/* Bank k slot j: the last parameter of the list with mapping index 8k + 1 + j. */
void from_automapping(t_param_hub *x, _linklist *list)
{
    if (!x->curdata || !x->curdata->params)
        return;
    long n = (long)linklist_getsize(x->curdata->params);
    t_atom_long largest = 0;
    for (long i = 0; i < n; ++i)
        if (auto *p = (t_param_object *)linklist_getindex(x->curdata->params, i))
            if (p->parameter_mapping_index > largest)
                largest = p->parameter_mapping_index;
    // Mapping indexes start at 1, hence the - 1: a largest index of 8 still gives one bank, 9
    // gives two. With nothing mapped there is still one empty bank, which param_banks_hasbanks
    // does not count as a bank.
    const t_atom_long banks = largest > 0 ? (largest - 1) / PARAM_BANK_SLOTS + 1 : 1;
    for (t_atom_long k = 0; k < banks && k < PARAM_BANKS_MAX; ++k) {
        atom slots[PARAM_BANK_SLOTS];
        for (atom &a : slots)
            atom_setsym(&a, gensym(""));
        for (long i = 0; i < n; ++i) {
            auto *p = (t_param_object *)linklist_getindex(x->curdata->params, i);
            // Mapping index 10 gives j = 9 for bank 0, which is out of range, and j = 1 for bank
            // 1, so it lands in the second slot there. An unmapped parameter with index 0 gives a
            // negative j in every bank.
            t_atom_long j = p ? p->parameter_mapping_index - 1 - PARAM_BANK_SLOTS * k : -1;
            if (j >= 0 && j < PARAM_BANK_SLOTS && p->parameter_longname)
                atom_setsym(slots + j, p->parameter_longname);
        }
        if (insert(x, nullptr, list, k, gensym(""), PARAM_BANK_SLOTS, slots) == 0)
            schedule_refresh(x);
    }
}

void read_entries(t_param_hub *x, _linklist *list, _dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != VEK_ERR_NONE)
        return;
    // The entries may come in any order. If bank 2 is read before bank 1, inserting 2 makes a
    // placeholder 1, which the later entry then replaces.
    for (long i = 0; i < n; ++i) {
        object *entry = nullptr;
        if (dictionary_getdictionary(d, keys[i], &entry) != VEK_ERR_NONE || !entry)
            continue;
        auto *e = (_dictionary *)entry;
        t_atom_long index = 0;
        symbol *name = nullptr;
        long ac = 0;
        atom *av = nullptr;
        // An entry must have all three keys in the expected form, otherwise it is skipped and the
        // remaining ones are still read.
        if (!dictionary_hasentry(e, VEK_SYM("index")) || dictionary_getlong(e, VEK_SYM("index"), &index) != VEK_ERR_NONE ||
            dictionary_getsym(e, VEK_SYM("name"), &name) != VEK_ERR_NONE || !dictionary_entryisatomarray(e, VEK_SYM("parameters")) ||
            dictionary_getatoms(e, VEK_SYM("parameters"), &ac, &av) != VEK_ERR_NONE)
            continue;
        insert(x, nullptr, list, index, name, ac, av);
    }
    dictionary_freekeys(d, n, keys);
}

/* Applies "editbank"'s name and slot atoms to a copy; the pairs before the
 * first error stay applied. */
void apply_edit(t_param_bank *r, symbol *name, long ac, const atom *av)
{
    // The name "-" means "keep the present name", so a caller can change slots alone.
    if (name != dash())
        r->name = name;
    if (ac < 1 || !av)
        return;
    // The type of the first atom chooses the form. Symbols fill the slots in order from slot 0,
    // and slots beyond the given ones keep their parameters. Anything else is read as pairs, so 2
    // a 5 b changes slots 2 and 5.
    if (atom_gettype(av) == ATOM_SYM) {
        for (long i = 0; i < ac && i < PARAM_BANK_SLOTS; ++i)
            r->params[i] = atom_getsym(av + i);
        return;
    }
    auto kind = [](const atom *a) {
        switch (atom_gettype(a)) {
        case ATOM_LONG: return "int";
        case ATOM_FLOAT: return "float";
        case ATOM_SYM: return "symbol";
        default: return "unknown";
        }
    };
    for (long i = 0; i < ac; i += 2) {
        if (i + 1 >= ac) {
            error("edit bank: incorrect number of arguments, expected a multiple of 2 (index/name pairs)");
            return;
        }
        if (atom_gettype(av + i) != ATOM_LONG) {
            error("edit bank: bad argument, expected int, got %s", kind(av + i));
            return;
        }
        if (atom_gettype(av + i + 1) != ATOM_SYM) {
            error("edit bank: bad argument, expected symbol, got %s", kind(av + i + 1));
            return;
        }
        t_atom_long slot = atom_getlong(av + i);
        if (slot < 0 || slot >= PARAM_BANK_SLOTS) {
            error("edit bank: bad argument, index must be between 0 and %d", PARAM_BANK_SLOTS - 1);
            return;
        }
        r->params[slot] = atom_getsym(av + i + 1);
    }
}

/* "editbank" without its post for a missing bank when quiet. */
long edit(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac, const atom *av, bool quiet)
{
    if (index < 0)
        return -1;
    _linklist *list = param_banks_getbanks(x);
    t_param_bank *found = nullptr;
    long at = find(list, index, &found);
    if (!found) {
        if (!quiet)
            object_error(client, "cannot edit missing bank %d", (int)index);
        return -1;
    }
    // Working on a copy keeps the bank in the list untouched until verify has accepted the result.
    // The index is not edited, so the position found above still fits when the copy is written
    // back.
    t_param_bank copy = *found;
    apply_edit(&copy, name, ac, av);
    if (!verify(x, client, &copy))
        return -1;
    *(t_param_bank *)linklist_getindex(list, at) = copy;
    return 0;
}

// The m_ functions are the message entries. Each calls its public counterpart and returns the
// result as a pointer-sized value, which a sender of the message has to cast back to a number
// where one is meant.
void *m_newbank(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac, atom *av)
{
    return (void *)param_banks_newbank(x, client, index, name, ac, av);
}

void *m_editbank(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac, atom *av)
{
    return (void *)param_banks_editbank(x, client, index, name, ac, av);
}

void *m_deletebank(t_param_hub *x, object *client, t_atom_long index)
{
    return (void *)param_banks_deletebank(x, client, index);
}

void *m_newbank_fromcontroller(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac, atom *av)
{
    return (void *)param_banks_newbank_fromcontroller(x, client, index, name, ac, av);
}

void *m_editbank_fromcontroller(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac, atom *av)
{
    return (void *)param_banks_editbank_fromcontroller(x, client, index, name, ac, av);
}

void *m_deletebank_fromcontroller(t_param_hub *x, object *client, t_atom_long index)
{
    return (void *)param_banks_deletebank_fromcontroller(x, client, index);
}

void *m_getbankcount(t_param_hub *x) { return (void *)param_banks_getbankcount(x); }
void *m_getbankname(t_param_hub *x, t_atom_long index) { return param_banks_getbankname(x, index); }

void *m_getbankparameters(t_param_hub *x, t_atom_long index, long count, t_int32 *out)
{
    param_banks_getbankparameters(x, index, count, out);
    return nullptr;
}

void *m_getbankparamnames(t_param_hub *x, t_atom_long index, long count, atom *out)
{
    param_banks_getbankparamnames(x, index, count, out);
    return nullptr;
}

t_vek_err state_get(t_param_hub *x, void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // The dictionary is built anew for each get and no reference is kept here, so it goes to the
    // caller.
    atom_setobj(*av, param_banks_todictionary(x));
    *ac = 1;
    return VEK_ERR_NONE;
}

t_vek_err state_set(t_param_hub *x, void *, long ac, atom *av)
{
    // Accepts one dictionary object as the first atom. Anything else returns an error before the
    // present banks are touched.
    object *d = ac > 0 && av && atom_gettype(av) == ATOM_OBJ ? atom_getobj(av) : nullptr;
    if (!d || object_classname(d) != VEK_SYM("dictionary"))
        return VEK_ERR_GENERIC;
    param_banks_fromdictionary(x, (_dictionary *)d);
    return VEK_ERR_NONE;
}

// Does nothing without a banks window. The record passed on is the list's own and lasts no longer
// than its place in the list.
void tell_window(t_param_hub *x, const char *msg, long position, t_param_bank *record)
{
    if (x->bankswindow)
        object_method(x->bankswindow, gensym(msg), (void *)position, record);
}

} // namespace

VEK_BEGIN_C

_linklist *param_banks_getbanks(t_param_hub *x)
{
    if (!x)
        return nullptr;
    // Made before the list is filled, because filling it calls schedule_refresh, which needs the
    // queue element to be there.
    if (!x->banks_qelem)
        x->banks_qelem = qelem_new(x, (method)refresh_qfn);
    if (x->banks)
        return (_linklist *)x->banks;
    _linklist *list = new_list();
    // Stored before it is filled, so that a call of this function during the filling returns this
    // list instead of starting a second one.
    x->banks = (object *)list;
    object *saved = nullptr;
    // Saved banks win over the mapping indexes even when the saved dictionary is empty; the list
    // then stays empty.
    if (x->savedparams && dictionary_getdictionary(x->savedparams, s_ps->parameterbanks, &saved) == VEK_ERR_NONE &&
        saved) {
        read_entries(x, list, (_dictionary *)saved);
        schedule_refresh(x);
    } else {
        from_automapping(x, list);
    }
    return list;
}

void param_banks_free(t_param_hub *x)
{
    // The queue element goes first: a refresh still waiting in it would call param_banks_getbanks
    // and build a new list. Both pointers are cleared, so a second call finds nothing to free.
    if (x->banks_qelem) {
        qelem_free(x->banks_qelem);
        x->banks_qelem = nullptr;
    }
    if (x->banks) {
        object_free(x->banks);
        x->banks = nullptr;
    }
}

long param_banks_newbank(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac, const atom *av)
{
    if (!name)
        return -1;
    long err = insert(x, client, param_banks_getbanks(x), index, name, ac, av);
    if (!err)
        schedule_refresh(x);
    return err;
}

long param_banks_editbank(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac, const atom *av)
{
    long err = edit(x, client, index, name, ac, av, false);
    if (!err)
        schedule_refresh(x);
    return err;
}

long param_banks_deletebank(t_param_hub *x, object *client, t_atom_long index)
{
    if (index < 0)
        return -1;
    // A missing bank has been reported by remove but still returns 0 here; -1 stands for a
    // negative index. A refresh is counted only after a real deletion.
    if (remove(client, param_banks_getbanks(x), index) == 0)
        schedule_refresh(x);
    return 0;
}

long param_banks_getbankcount(t_param_hub *x)
{
    auto *last = (t_param_bank *)linklist_last(param_banks_getbanks(x), nullptr);
    // Uses the highest index rather than the list size, so placeholders count as banks. An empty
    // list gives 0.
    return last ? (long)last->index + 1 : 0;
}

// The result points into the list and must not be kept across a call that deletes or replaces
// banks.
const t_param_bank *param_banks_find(t_param_hub *x, t_atom_long index)
{
    t_param_bank *b = nullptr;
    find(param_banks_getbanks(x), index, &b);
    return b;
}

symbol *param_banks_getbankname(t_param_hub *x, t_atom_long index)
{
    // A negative index asks for bank 0. A bank that does not exist gives the empty name, not null.
    const t_param_bank *b = param_banks_find(x, index < 0 ? 0 : index);
    return b && b->name ? b->name : gensym("");
}

void param_banks_getbankparameters(t_param_hub *x, t_atom_long index, long count, t_int32 *out)
{
    // All count entries are set first, so those of a missing bank and those beyond
    // PARAM_BANK_SLOTS read -1 when the caller asks for more than a bank holds.
    for (long i = 0; out && i < count; ++i)
        out[i] = -1;
    const t_param_bank *b = out ? param_banks_find(x, index) : nullptr;
    for (long i = 0; b && i < count && i < PARAM_BANK_SLOTS; ++i)
        out[i] = (t_int32)param_hub_get_param_index(x, b->params[i]);
}

void param_banks_getbankparamnames(t_param_hub *x, t_atom_long index, long count, atom *out)
{
    // The same filling in advance as in param_banks_getbankparameters, with "-" as the value for
    // "no parameter".
    for (long i = 0; out && i < count; ++i)
        atom_setsym(out + i, dash());
    const t_param_bank *b = out ? param_banks_find(x, index) : nullptr;
    for (long i = 0; b && i < count && i < PARAM_BANK_SLOTS; ++i)
        atom_setsym(out + i, b->params[i] && b->params[i] != gensym("") ? b->params[i] : dash());
}

long param_banks_editbank_direct(t_param_hub *x, object *client, const t_param_bank *record)
{
    _linklist *list = param_banks_getbanks(x);
    if (!record)
        return -1;
    // The record is copied, so the caller keeps its own and does not see the slots that verify
    // empties.
    t_param_bank copy = *record;
    if (!verify(x, client, &copy))
        return -1;
    t_param_bank *found = nullptr;
    find(list, copy.index, &found);
    // An existing bank is overwritten in place, placeholder or not, and no other bank is
    // renumbered, unlike with param_banks_newbank.
    if (found) {
        *found = copy;
    } else if (t_param_bank *r = copy_record(&copy)) {
        append_and_sort(list, r);
    }
    schedule_refresh(x);
    return 0;
}

long param_banks_newbank_fromcontroller(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac,
                                        const atom *av)
{
    _linklist *list = param_banks_getbanks(x);
    if (!name || insert(x, client, list, index, name, ac, av))
        return -1;
    // Asked for after the insert, because placeholders or a shift may have changed the list. A
    // negative index put the bank at the end, which is size - 1.
    long position = index < 0 ? (long)linklist_getsize(list) - 1 : find(list, index, nullptr);
    tell_window(x, "newbank", position, (t_param_bank *)linklist_getindex(list, position));
    return 0;
}

long param_banks_editbank_fromcontroller(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac,
                                         const atom *av)
{
    // Quiet, so a missing bank returns -1 without a message to the client. The change itself
    // counts no refresh; the window gets the one edited row below.
    if (edit(x, client, index, name, ac, av, true))
        return -1;
    _linklist *list = param_banks_getbanks(x);
    long position = find(list, index, nullptr);
    tell_window(x, "editbank", position, (t_param_bank *)linklist_getindex(list, position));
    return 0;
}

long param_banks_deletebank_fromcontroller(t_param_hub *x, object *client, t_atom_long index)
{
    if (index < 0)
        return -1;
    _linklist *list = param_banks_getbanks(x);
    if (remove(client, list, index))
        return -1;
    // The size is read after the deletion: removing bank 3 of four leaves 3, and 3 <= 3 still
    // tells the window. The index serves as the row position, which holds for a list without gaps.
    if (index <= linklist_getsize(list))
        tell_window(x, "deletebank", (long)index, nullptr);
    return 0;
}

long param_banks_hasbanks(t_param_hub *x)
{
    _linklist *list = param_banks_getbanks(x);
    long n = (long)linklist_getsize(list);
    // Two or more banks count even when they are all empty, and an empty list gives 0. A single
    // bank has to show a name or a filled slot, since one blank bank is what an unmapped set of
    // parameters starts with.
    if (n != 1)
        return n > 1;
    auto *b = (t_param_bank *)linklist_getindex(list, 0);
    if (b->name && b->name->name[0])
        return 1;
    for (symbol *slot : b->params)
        if (slot && slot != dash())
            return 1;
    return 0;
}

_dictionary *param_banks_todictionary(t_param_hub *x)
{
    _dictionary *d = dictionary_new();
    _linklist *list = param_banks_getbanks(x);
    for (long i = 0, n = (long)linklist_getsize(list); i < n; ++i) {
        auto *b = (t_param_bank *)linklist_getindex(list, i);
        _dictionary *e = dictionary_new();
        // The placeholder mark is not written. A placeholder is saved like an empty bank and comes
        // back as a real one, because read_entries passes it through verify.
        dictionary_appendlong(e, VEK_SYM("index"), b->index);
        dictionary_appendsym(e, VEK_SYM("name"), b->name ? b->name : gensym(""));
        atom slots[PARAM_BANK_SLOTS];
        for (long j = 0; j < PARAM_BANK_SLOTS; ++j)
            atom_setsym(slots + j, b->params[j] ? b->params[j] : dash());
        dictionary_appendatoms(e, VEK_SYM("parameters"), PARAM_BANK_SLOTS, slots);
        char key[32];
        std::snprintf(key, sizeof key, "%ld", (long)b->index);
        dictionary_appenddictionary(d, gensym(key), (object *)e);
    }
    return d;
}

void param_banks_fromdictionary(t_param_hub *x, _dictionary *d)
{
    if (x->banks) {
        // The list is emptied but kept. While x->banks is set, param_banks_getbanks returns it as
        // it is and does not fill it again from the saved parameters or the mapping. A null
        // dictionary therefore leaves an existing list empty.
        linklist_clear((_linklist *)x->banks);
        if (x->bankswindow)
            object_method(x->bankswindow, VEK_SYM("clear"));
    }
    _linklist *list = param_banks_getbanks(x);
    if (d)
        read_entries(x, list, d);
    schedule_refresh(x);
}

void param_banks_do_bankschanged(t_param_hub *x)
{
    // The counter goes down after each round, so a change made by the device or the window during
    // a round adds another one here. The device hears of the change before the window gets its
    // rows.
    for (; x->banks_refreshes > 0; x->banks_refreshes--) {
        if (x->plugdevice)
            object_method(x->plugdevice, VEK_SYM("bankschanged"));
        _linklist *list = param_banks_getbanks(x);
        if (x->bankswindow)
            object_method(x->bankswindow, VEK_SYM("addsomerows"), list);
    }
}

void param_banks_addmethods(vekclass *c)
{
    const struct {
        method fn;
        const char *name;
    } messages[] = {
        {(method)m_newbank, "newbank"},
        {(method)m_editbank, "editbank"},
        {(method)m_deletebank, "deletebank"},
        {(method)m_newbank_fromcontroller, "newbank_fromcontroller"},
        {(method)m_editbank_fromcontroller, "editbank_fromcontroller"},
        {(method)m_deletebank_fromcontroller, "deletebank_fromcontroller"},
        {(method)m_getbankcount, "getbankcount"},
        {(method)m_getbankname, "getbankname"},
        {(method)m_getbankparameters, "getbankparameters"},
        {(method)m_getbankparamnames, "getbankparamnames"},
    };
    // ATOM_CANT marks messages with untyped C arguments, so a sender must match the parameter
    // lists of the m_ functions exactly; nothing converts or checks them.
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    class_addattr(c, attribute_new("parameterbanks_state", VEK_SYM("object"), 0, (method)state_get, (method)state_set));
    class_attr_addattr_parse(c, "parameterbanks_state", "invisible", VEK_SYM("long"), 0, "1");
}

VEK_END_C
