/* The activity calendar (see the header). */
#include "environment/calendar.h"

#include "environment/recent.h"
#include "environment/settingsfile.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "kernel/registry.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The registered object holds no calendar data: it gives clients something to attach to and gives
// the notifications a sender. The events live in the statics below, so there is one calendar per
// process, and the functions that take a calendar object ignore it.
struct t_calendar {
    object ob;
};

// The class outlives calendar_close, which drops only the object and the days, so a later
// calendar_addevent can open the calendar again.
vekclass *s_class;
t_calendar *s_calendar;
/* events by date key, each day's in the order logged */
std::map<std::string, std::vector<CalendarEvent>> *s_days;
// s_dirty means memory holds an event the file lacks; it is cleared only by a successful write or
// by opening or closing. While s_reading is set, calendar_addevent neither marks the calendar
// dirty nor writes it.
bool s_dirty, s_reading;

const t_atom_ulong kDay = 86400;

// Tells whether the pathname leads to a file. Null and empty are refused here, so callers can go
// on to kind_of, which makes no such check of its own.
bool resolves(const char *pathname)
{
    short path = 0;
    char file[VEK_FILENAME_MAX];
    return pathname && *pathname && path_frompathname(pathname, &path, file) == 0;
}

// Falls back to "file" both when the path does not resolve and when no kind is found, so the
// result is never null.
symbol *kind_of(const char *pathname)
{
    short path = 0;
    char file[VEK_FILENAME_MAX] = "";
    symbol *kind = nullptr;
    if (path_frompathname(pathname, &path, file) == 0)
        filekind_getname(file, path, &kind);
    return kind ? kind : VEK_SYM("file");
}

// Reads a text stored either as a string or as a symbol, trying the string first. A missing key
// and a value of another type both give the empty string, so callers need no error path.
std::string text_entry(_dictionary *d, const char *key)
{
    const char *s = nullptr;
    if (dictionary_getstring(d, gensym(key), &s) == VEK_ERR_NONE && s)
        return s;
    symbol *sym = nullptr;
    if (dictionary_getsym(d, gensym(key), &sym) == VEK_ERR_NONE && sym)
        return sym->name;
    return "";
}

/* Noon local time of a date key; 0 for a key that is no date. */
t_atom_ulong noon_of(const std::string &key)
{
    // Ten characters are the length of a full key such as "2023-04-07"; the substr offsets 0, 5
    // and 8 rely on it.
    if (key.size() < 10)
        return 0;
    _datetime d{};
    d.year = (t_uint32)atoi(key.substr(0, 4).c_str());
    d.month = (t_uint32)atoi(key.substr(5, 2).c_str());
    d.day = (t_uint32)atoi(key.substr(8, 2).c_str());
    d.hour = 12;
    // atoi gives 0 for text that is no number, so a zero year, month or day marks a key that is no
    // date. Noon lies far from both midnights, so a clock change of an hour leaves the moment on
    // the same date.
    return d.year && d.month && d.day ? systime_datetoseconds(&d) : 0;
}

// Turns the parsed file into s_days: each key is a date and its value an array of event
// dictionaries. It adds to the map directly instead of through calendar_addevent, which would
// stamp the events with the present time and drop repeats.
void fill(_dictionary *file)
{
    s_reading = true;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(file, &n, &keys);
    for (long k = 0; k < n; k++) {
        const std::string key = keys[k]->name;
        long ac = 0;
        atom *av = nullptr;
        // The || order matters: ac and av are looked at only after dictionary_getatoms has
        // succeeded. Keys too short for a date are skipped, as are days without values.
        if (key.size() < 10 || dictionary_getatoms(file, keys[k], &ac, &av) != VEK_ERR_NONE || ac < 1)
            continue;
        std::vector<CalendarEvent> &day = (*s_days)[key];
        for (long i = 0; i < ac; i++) {
            if (atom_gettype(av + i) != ATOM_OBJ || object_classname(atom_getobj(av + i)) != VEK_SYM("dictionary"))
                continue;
            auto *e = (_dictionary *)atom_getobj(av + i);
            t_atom_long time = 0;
            dictionary_getlong(e, VEK_SYM("time"), &time);
            const std::string stamp = text_entry(e, "timestring");
            long long parsed = 0;
            // "timestring", the form autosave writes, wins over a numeric "time" when it begins
            // with a number. Otherwise the value read from "time" stands, or 0 if there was none.
            if (!stamp.empty() && sscanf(stamp.c_str(), "%lld", &parsed) == 1)
                time = (t_atom_long)parsed;
            // The stored number counts local seconds, while CalendarEvent.time holds system
            // seconds, so it is converted here and converted back in autosave. An event without a
            // positive time gets noon of its day, which keeps it under the right date.
            t_atom_ulong seconds = time > 0 ? systime_localseconds_to_seconds((t_atom_ulong)time) : noon_of(key);
            CalendarEvent ev;
            ev.time = seconds;
            ev.pathname = text_entry(e, "pathname");
            ev.name = text_entry(e, "name");
            ev.kind = gensym(text_entry(e, "kind").c_str());
            ev.type = gensym(text_entry(e, "type").c_str());
            // An event whose file no longer resolves is left out of memory. Since autosave writes
            // only what is in memory, it also disappears from the file at the next write.
            if (!resolves(ev.pathname.c_str()))
                continue;
            ev.filekind = kind_of(ev.pathname.c_str());
            day.push_back(ev);
        }
    }
    // Only the array of keys is released; the symbols in it are interned and stay.
    sysmem_freeptr(keys);
    s_reading = false;
}

// Opens the calendar on first use and returns true at once when it is open already. It needs a
// preferences folder and the class made by calendar_init. A settings file that cannot be read is
// no failure: the calendar then starts empty.
bool open_calendar()
{
    if (s_calendar)
        return true;
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0 || !prefs)
        return false;
    if (!s_class)
        return false;
    s_calendar = (t_calendar *)object_alloc(s_class);
    s_days = new std::map<std::string, std::vector<CalendarEvent>>;
    s_dirty = false;
    object_register(VEK_SYM("nobox"), symbol_unique(), s_calendar);
    _dictionary *d = nullptr;
    if (settingsfile_read(CALENDAR_FILENAME, prefs, &d) == 0 && d) {
        fill(d);
        object_free(d);
    }
    return true;
}

/* Writes the file when an event was added since the last write: the JSON
 * text is made directly, one array of event objects for each day. */
void autosave()
{
    if (!s_dirty || !s_calendar)
        return;
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return;
    std::string text = "{";
    bool firstday = true;
    for (const auto &day : *s_days) {
        // The separator goes before each item except the first, so no comma trails the last one,
        // which JSON would not allow.
        text += firstday ? "\n\t" : ",\n\t";
        firstday = false;
        json_appendtext(text, day.first.c_str());
        text += " : [";
        bool first = true;
        for (const CalendarEvent &ev : day.second) {
            text += first ? "\n\t\t{ \"timestring\" : \"" : ",\n\t\t{ \"timestring\" : \"";
            first = false;
            // Written as quoted text in local seconds, the form fill reads back through sscanf.
            text += std::to_string((long long)systime_seconds_to_localseconds(ev.time));
            text += "\", \"pathname\" : ";
            json_appendtext(text, ev.pathname.c_str());
            text += ", \"name\" : ";
            json_appendtext(text, ev.name.c_str());
            text += ", \"kind\" : ";
            json_appendtext(text, ev.kind->name);
            text += ", \"type\" : ";
            json_appendtext(text, ev.type->name);
            text += " }";
        }
        text += "\n\t]";
    }
    text += "\n}\n";
    // The flag is cleared and clients are told only after the write has succeeded, so "modified"
    // means that the file matches memory.
    if (settingsfile_write(CALENDAR_FILENAME, prefs, text.data(), text.size(), 1) == 0) {
        s_dirty = false;
        object_notify(s_calendar, VEK_SYM("modified"), nullptr);
    }
}

/* The date keys of a range, in its order. */
std::vector<std::string> range_keys(symbol *range)
{
    static const char *const days[] = {"today", "yesterday", "2daysago", "3daysago", "4daysago", "5daysago",
                                       "6daysago", "7daysago"};
    const t_atom_ulong now = systime_seconds();
    std::vector<std::string> keys;
    const char *name = range ? range->name : "";
    // The index in the table is also the number of days to go back: "3daysago" is entry 3, so 3 *
    // 86400 seconds are taken from now.
    for (int i = 0; i < 8; i++)
        if (!strcmp(name, days[i]))
            keys.push_back(calendar_datekey(now - (t_atom_ulong)i * kDay));
    // Covers days 7 to 13 back, seven keys, without the most recent week. "last30days" continues
    // with days 14 to 29, sixteen keys, so the two ranges do not overlap.
    if (!strcmp(name, "last2weeks"))
        for (int i = 7; i <= 13; i++)
            keys.push_back(calendar_datekey(now - (t_atom_ulong)i * kDay));
    if (!strcmp(name, "last30days"))
        for (int i = 14; i <= 29; i++)
            keys.push_back(calendar_datekey(now - (t_atom_ulong)i * kDay));
    return keys;
}

// Builds the key used by the map and the file. The zero padding makes text order equal date order
// for four-digit years: "2023-09-30" sorts before "2023-10-01", which calendar_search depends on.
std::string key_of(long year, long month, long day)
{
    char key[48];
    snprintf(key, sizeof key, "%ld-%02ld-%02ld", year, month, day);
    return key;
}

long numitems_method(t_calendar *x, symbol *range) { return calendar_numitemsinrange((object *)x, range); }

} // namespace

std::string calendar_datekey(t_atom_ulong seconds)
{
    _datetime d{};
    systime_secondstodate(seconds, &d);
    return key_of((long)d.year, (long)d.month, (long)d.day);
}

const CalendarEvent *calendar_getnthiteminrange(object *, symbol *range, long n)
{
    if (!s_days || n < 0)
        return nullptr;
    for (const std::string &key : range_keys(range)) {
        auto it = s_days->find(key);
        if (it == s_days->end())
            continue;
        // n counts down across the days: with days of 2 and 3 events, n = 3 skips the first day,
        // becomes 1 and picks the second event of the next.
        if (n < (long)it->second.size())
            return &it->second[(size_t)n];
        n -= (long)it->second.size();
    }
    return nullptr;
}

// The pointers lead into s_days, so they hold only until calendar_addevent changes a day or
// calendar_close deletes the map. calendar_dayevents returns copies, which do not have this limit.
std::vector<const CalendarEvent *> calendar_rangeevents(symbol *range)
{
    std::vector<const CalendarEvent *> out;
    if (!s_days)
        return out;
    for (const std::string &key : range_keys(range)) {
        auto it = s_days->find(key);
        if (it != s_days->end())
            for (const CalendarEvent &e : it->second)
                out.push_back(&e);
    }
    return out;
}

std::vector<CalendarEvent> calendar_dayevents(long year, long month, long day)
{
    if (!s_days)
        return {};
    auto it = s_days->find(key_of(year, month, day));
    return it == s_days->end() ? std::vector<CalendarEvent>{} : it->second;
}

VEK_BEGIN_C

void calendar_init(void)
{
    // The class is registered once even if this runs again. It has to exist before open_calendar,
    // which makes its object from it.
    if (!s_class) {
        s_class = class_new("calendar", nullptr, nullptr, sizeof(t_calendar), nullptr, 0L);
        class_addmethod(s_class, (method)numitems_method, "numitemsinrange", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), s_class);
    }
    open_calendar();
}

object *calendar_get(void) { return (object *)s_calendar; }

void calendar_addevent(const char *pathname, const char *name, symbol *type, symbol *kind)
{
    // Nothing is logged while the recent list is initializing. The order counts: open_calendar
    // must succeed before s_days is used below, and resolves turns away a null pathname before it
    // is copied into a string.
    if (recent_initializing() || !open_calendar() || !resolves(pathname))
        return;
    CalendarEvent ev;
    ev.time = systime_seconds();
    ev.kind = kind ? kind : VEK_SYM("");
    ev.pathname = pathname;
    ev.name = name ? name : "";
    ev.type = type ? type : VEK_SYM("");
    ev.filekind = kind_of(pathname);
    std::vector<CalendarEvent> &day = (*s_days)[calendar_datekey(ev.time)];
    // The old entry is removed and the new one appended, so a file used again moves to the end of
    // its day. The kind is not compared: a new event with another kind replaces the old one.
    // Entries of other days stay.
    day.erase(std::remove_if(day.begin(), day.end(),
                             [&](const CalendarEvent &e) { return e.pathname == ev.pathname && e.type == ev.type; }),
              day.end());
    day.push_back(ev);
    if (!s_reading) {
        s_dirty = true;
        autosave();
    }
}

long calendar_numitemsinrange(object *, symbol *range)
{
    if (!s_days)
        return 0;
    long n = 0;
    for (const std::string &key : range_keys(range)) {
        auto it = s_days->find(key);
        if (it != s_days->end())
            n += (long)it->second.size();
    }
    return n;
}

long calendar_getdaystate(long year, long month, long day)
{
    if (!s_days)
        return 0;
    auto it = s_days->find(key_of(year, month, day));
    if (it == s_days->end())
        return 0;
    // Symbols are interned, so comparing pointers compares names.
    for (const CalendarEvent &e : it->second)
        if (e.kind == VEK_SYM("completed_lesson"))
            return 2;
    return 1;
}

// Gives the same 0, 1 or 2 as calendar_getdaystate, not just a yes or no.
long calendar_todayisspecial(void)
{
    _datetime d{};
    systime_secondstodate(systime_seconds(), &d);
    return calendar_getdaystate((long)d.year, (long)d.month, (long)d.day);
}

long calendar_search(const char *filename, symbol *type, long flags, _datetime *date, symbol **kind)
{
    // *kind is both input and output: the wanted kind must be taken out before the next lines
    // clear it.
    symbol *wanted = (flags & 2) && kind ? *kind : nullptr;
    if (kind)
        *kind = nullptr;
    if (date)
        memset(date, 0, sizeof *date);
    if (!s_days || !filename)
        return -1;
    std::vector<std::string> keys;
    for (const auto &day : *s_days)
        keys.push_back(day.first);
    // The map runs from oldest to newest, so the keys are turned round unless flag 1 asks for the
    // oldest first.
    if (!(flags & 1))
        std::reverse(keys.begin(), keys.end());
    long found = -1;
    for (const std::string &key : keys) {
        for (const CalendarEvent &e : (*s_days)[key]) {
            char folder[VEK_PATH_MAX] = "", file[VEK_PATH_MAX] = "";
            path_splitnames(e.pathname.c_str(), folder, file);
            // The file name is compared without its folder, so files of the same name in different
            // folders count as one.
            if (e.type != type || strcmp(file, filename) != 0)
                continue;
            found = 0;
            if (date)
                systime_secondstodate(e.time, date);
            if (kind)
                *kind = e.kind;
            if (!wanted || e.kind == wanted)
                return 0;
            // Only the first matching event of a day is tested for the wanted kind; after a
            // mismatch the search goes on with the next day.
            break;
        }
    }
    return found;
}

void calendar_close(void)
{
    // Clients are detached from the object by unregistering it before it is freed. Nothing is
    // written here, since calendar_addevent saves as it goes. Closing a calendar that was never
    // opened does nothing harmful, as deleting a null map is allowed.
    if (s_calendar) {
        object_unregister(s_calendar);
        object_free(s_calendar);
    }
    s_calendar = nullptr;
    delete s_days;
    s_days = nullptr;
    s_dirty = false;
}

VEK_END_C
