/* The search language: tokenizer, optimizer and parser (see search.h).
 *
 * Every clause is written together with its values: a helper that writes
 * a "?" pushes its value at the same moment, so the values of a record are
 * always in the order of its placeholders. */
#include "browser/search/search.h"
#include "browser/search/conditions.h"
#include "browser/search/snippetsearch.h"
#include "environment/db/sqlite.h"
#include "environment/db/vekdb.h"
#include "kernel/atomarray.h"
#include "kernel/charset.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "kernel/linklist.h"
#include "kernel/object.h"
#include "kernel/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace unibrowser {
namespace {

// Turns a search text into one SQL SELECT on _things with bound values, runs it and hands the rows
// back as dictionaries. compile drives the steps in a fixed order: tokenize builds the tree,
// optimize regroups it and writes the canonical text, search_prefix reads that text to choose its
// restrictions, and parse writes the condition from the regrouped tree. A QueryInfo carries the
// text and values between them, and querystring joins its parts. run sends the statement to s_db,
// the one connection the searches share, which is null until it is set. unibrowser_search_dosearch
// chains compile, run and rows_to_sqlresult.
t_database *s_db = nullptr;

// Serves kind:other, which matches what neither this list nor kDocKinds names. A kind missing from
// both therefore turns up under "other".
const char *const kKnownKinds =
    "(  'object', 'patcher', 'project', 'helpfile', 'java', 'javascript', 'shader', 'pass', 'material', 'model', "
    "'textfile', 'json', 'xmlfile', 'yaml', 'audiofile', 'moviefile', 'imagefile', 'vectorimagefile', "
    "'snippetfile', 'vekfortarn', 'collective', 'orudsp', 'oruzvl', 'oruexpr', 'oruobject_common', "
    "'oruobject_dsp', 'oruobject_zarvel', 'zepoobject')";
// Used twice: kind:other leaves these kinds out, and search_prefix hides them from searches that
// name no kind, collection or "lastadded".
const char *const kDocKinds = "('reffile', 'tutorial', 'vignette')";

/* The first n bytes of text, shortened to the last whole UTF-8 character. */
std::string cut(const char *text, size_t length, size_t max)
{
    if (length > max) {
        length = max;
        // text[length] is the first byte dropped. While it is a continuation byte the cut lies
        // inside a character, so the cut moves back to that character's start: "é" is C3 A9, and
        // with max 1 the result is empty rather than a lone C3.
        while (length > 0 && ((unsigned char)text[length] & 0xC0) == 0x80)
            length--;
    }
    return std::string(text, length);
}

bool space(char c) { return charset_isspace((unsigned char)c); }

// One flag survives when several operators precede a term, NOT before AND before OR. "AND NOT x"
// is kept as kNot, which opword later writes as "AND NOT".
int flags_value(bool n, bool a, bool o) { return n ? kNot : a ? kAnd : o ? kOr : kNone; }

/* Where a token of the current group goes. */
TokenList &members_of(TokenList &top, Token *group) { return group ? group->members : top; }

/* The key at p: "%[^(): ]:%s", a run, a colon, then a non-white character. */
bool read_key(const char *p, std::string &key, const char **after)
{
    const char *q = p;
    while (*q && !std::strchr("(): ", *q))
        q++;
    if (q == p || *q != ':')
        return false;
    // Blanks after the colon are only looked past, not consumed. A colon with nothing but blanks
    // behind it makes no key, so a lone "kind:" is searched as the word "kind:".
    const char *r = q + 1;
    while (*r && space(*r))
        r++;
    if (!*r)
        return false;
    // after is set from the uncut run, so a key longer than kKeyMax is shortened but still
    // consumed whole.
    key = cut(p, q - p, kKeyMax);
    *after = q + 1;
    return true;
}

/* "AND", "OR" or "NOT" at p, followed by the end, a blank or "(". */
int read_operator(const char *p)
{
    // The match is case-sensitive, and the following character is checked so that a word such as
    // "ANDROID" stays a search term.
    static const struct {
        const char *word;
        int flag;
    } words[] = {{"AND", kAnd}, {"OR", kOr}, {"NOT", kNot}};
    for (const auto &w : words) {
        size_t n = std::strlen(w.word);
        if (std::strncmp(p, w.word, n) == 0 && (p[n] == 0 || p[n] == ' ' || p[n] == '('))
            return w.flag;
    }
    return 0;
}

/* Closes the current group: a group of one member gives way to it. */
Token *close_group(TokenList &top, Token *group)
{
    // Read before anything moves, because replacing the slot below destroys the group.
    Token *parent = group->parent;
    // The member can stand in for the group because tokenize leaves the group's key and flags
    // pending for its first term: kind:(audio) makes a group with key "kind", then the term audio
    // with the same key, and only that term remains.
    if (group->members.size() == 1) {
        TokenList &list = members_of(top, parent);
        for (auto &slot : list)
            if (slot.get() == group) {
                // The member is taken out first. Assigning to the slot deletes the group together
                // with whatever its members still hold.
                std::unique_ptr<Token> member = std::move(group->members[0]);
                member->parent = parent;
                slot = std::move(member); // frees the group
                break;
            }
    }
    return parent;
}

} // namespace

// Scans left to right, collecting a key and operators until a term takes them. current is the
// innermost open group and depth the number of open groups, so current is null exactly when depth
// is 0. Unbalanced parentheses are tolerated: an extra ")" is skipped and a missing one is
// supplied at the end.
TokenList tokenize(const char *text)
{
    TokenList top;
    if (!text)
        return top;
    std::string key;
    // The pending key and operators. They outlive a "(" and are cleared once a term has been read.
    bool haskey = false, n = false, a = false, o = false;
    Token *current = nullptr;
    int depth = 0;
    const char *p = text;
    while (*p) {
        while (*p && space(*p))
            p++;
        if (!*p)
            break;
        const char *after = nullptr;
        // A key is looked for only while none is pending, so name:a:b gives the key "name" and the
        // value "a:b". It is tried before the operators, so a colon directly after "NOT" makes
        // that a key too.
        if (!haskey && read_key(p, key, &after)) {
            haskey = true;
            p = after;
            continue;
        }
        if (int op = read_operator(p)) {
            n |= op == kNot, a |= op == kAnd, o |= op == kOr;
            // read_operator has checked that the word ends at a blank, a "(" or the end, so
            // skipping letters stops exactly behind it.
            while (std::isalpha((unsigned char)*p))
                p++;
            continue;
        }
        if (*p == '(') {
            auto g = std::make_unique<Token>();
            g->group = true;
            g->parent = current;
            g->key = haskey ? key : std::string();
            g->flags = flags_value(n, a, o);
            // Taken before the move empties g. The pointer stays good as the lists grow, since
            // they hold unique_ptrs and the Token itself does not move; the parent links rely on
            // this too.
            Token *made = g.get();
            members_of(top, current).push_back(std::move(g));
            current = made;
            depth++;
            p++;
            continue;
        }
        if (*p == ')') {
            if (depth > 0) {
                depth--;
                current = close_group(top, current);
            }
            p++;
            continue;
        }
        const char *start = p, *end;
        // Quotes keep blanks and parentheses inside one term, as in "big band". Without a closing
        // quote the term runs to the end of the text.
        if (*p == '"') {
            start = ++p;
            while (*p && *p != '"')
                p++;
            end = p;
            if (*p)
                p++;
        } else {
            while (*p && !space(*p) && *p != '(' && *p != ')')
                p++;
            end = p;
        }
        // Empty quotes add no term, yet the pending key and operators are still cleared below.
        if (end > start) {
            auto t = std::make_unique<Token>();
            t->parent = current;
            t->key = haskey ? key : std::string();
            t->value = cut(start, end - start, kTermMax);
            t->flags = flags_value(n, a, o);
            members_of(top, current).push_back(std::move(t));
        }
        haskey = n = a = o = false;
        key.clear();
    }
    // Closes groups left open, so "(a b" gives the same tree as "(a b)".
    while (depth-- > 0)
        current = close_group(top, current);
    return top;
}

/* ---- optimizer ---- */
namespace {

// Collects the list's terms with this key into one group. "kind:audio kind:video" becomes a single
// kind group, which optimize then writes as "kind:(video OR audio)"; the members come out reversed
// because the list is emptied from its end. An existing group with the key is reused, and a single
// term without such a group stays as it is.
void gather(TokenList &list, const std::string &key)
{
    Token *target = nullptr;
    for (auto &t : list)
        if (t->group && t->key == key) {
            target = t.get();
            break;
        }
    if (!target) {
        size_t first = list.size(), count = 0;
        for (size_t i = 0; i < list.size(); i++)
            if (!list[i]->group && list[i]->key == key && count++ == 0)
                first = i;
        if (count >= 2) {
            Token *parent = list[first]->parent;
            // Inside a keyed group the members already share a context, so no further group is
            // made there.
            if (!(parent && !parent->key.empty())) {
                auto g = std::make_unique<Token>();
                g->group = true;
                g->key = key;
                g->flags = kAnd;
                g->parent = parent;
                target = g.get();
                // Placed where the first such term stood, which keeps the group's position among
                // the other tokens.
                list.insert(list.begin() + first, std::move(g));
            }
        }
    }
    if (!target)
        return;
    // Runs backwards so that erasing an entry does not shift those still to be visited. target is
    // compared by address because its index may change.
    for (size_t i = list.size(); i-- > 0;) {
        Token *t = list[i].get();
        if (t == target || t->key != key)
            continue;
        if (!t->group) {
            std::unique_ptr<Token> moved = std::move(list[i]);
            list.erase(list.begin() + i);
            moved->parent = target;
            // Groups merge only when their flags agree; otherwise a NOT group and an AND group
            // would become one. The members' parent links are redirected before the old group is
            // erased.
            target->members.push_back(std::move(moved));
        } else if (t->flags == target->flags) {
            for (auto &m : t->members) {
                m->parent = target;
                target->members.push_back(std::move(m));
            }
            list.erase(list.begin() + i);
        }
    }
}

void record_element(_dictionary *elements, std::string key, const std::string &value)
{
    if (!elements)
        return;
    // Both spellings of the key search _tags, so their words share one array.
    if (key == "tag")
        key = "tags";
    symbol *k = gensym(key.c_str());
    object *array = nullptr;
    // An array already there is detached, extended and stored again under the same key, so the
    // words of one key gather in a single array.
    if (dictionary_getatomarray(elements, k, &array) == 0 && array)
        dictionary_chuckentry(elements, k);
    else
        array = (object *)atomarray_new(0, nullptr);
    atom a;
    atom_setsym(&a, gensym(value.c_str()));
    atomarray_appendatom((_atomarray *)array, &a);
    dictionary_appendatomarray(elements, k, array);
}

// Limits each piece of the canonical text to 1023 bytes. The token's value is left alone, so the
// condition still uses the longer term.
void append_piece(std::string &text, const std::string &piece) { text += cut(piece.data(), piece.size(), 1023); }

} // namespace

void optimize(TokenList &list, std::string &text, _dictionary *elements, const std::string &contextkey)
{
    const bool kindcontext = contextkey == "kind" || contextkey == "package";
    // Regrouping comes before the walk, because the loop steps through the list by index and needs
    // its final shape.
    gather(list, "kind");
    gather(list, "package");
    for (size_t i = 0; i < list.size(); i++) {
        Token *t = list[i].get();
        if (t->group) {
            if (t->members.empty())
                continue;
            std::string piece = t->flags == kNot ? "NOT " : t->flags == kOr ? "OR " : "";
            if (!t->key.empty())
                piece += t->key + ":";
            append_piece(text, piece + "(");
            // The group's own key becomes the context. A group without a key starts an empty
            // context, even inside a keyed one, just as parse_do hands it no inherited key.
            optimize(t->members, text, elements, t->key);
            // Drops the blank behind the last member so that ")" follows it directly.
            if (!text.empty())
                text.pop_back();
            text += ") ";
            continue;
        }
        std::string piece;
        if (kindcontext && t->flags != kNot && t->parent && !t->parent->key.empty()) {
            // Several kinds or packages are alternatives, since a row has one _kind and one
            // _package. The flag is changed in the tree as well as in the text.
            t->flags = kOr;
            if (i > 0)
                piece = "OR ";
        } else if (t->flags == kNot)
            piece = "NOT ";
        else if (t->flags == kOr && i > 0)
            piece = "OR ";
        // Within a keyed group the key already stands before the parenthesis.
        if (contextkey.empty() && !t->key.empty())
            piece += t->key + ":";
        append_piece(text, piece + t->value + " ");
        // Excluded words are left out of elements, whether the term itself or the group directly
        // around it carries NOT.
        if (t->flags != kNot && !(t->parent && t->parent->flags == kNot))
            record_element(elements, !contextkey.empty() ? contextkey : !t->key.empty() ? t->key : "other", t->value);
    }
}

/* ---- text functions ---- */

std::string escape_forlike(const std::string &text)
{
    // Example: 50%_a\b becomes 50\%\_a\\b.
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_')
            out += '\\';
        else if (c == '\\')
            out += c;
        out += c;
    }
    return out;
}

const char *like_escape(const std::string &w)
{
    // SQLite's LIKE has no escape character unless the clause names one. Both results end in a
    // blank because callers append "OR " or ")" directly.
    return w.find_first_of("%_\\") != std::string::npos ? " ESCAPE '\\' " : " ";
}

std::string unquote(const std::string &text)
{
    std::string s = text;
    // Removes at most one quote from each end. The two ends are handled separately, so they need
    // not match.
    if (!s.empty() && (s.front() == '\'' || s.front() == '"'))
        s.erase(0, 1);
    if (!s.empty() && (s.back() == '\'' || s.back() == '"'))
        s.pop_back();
    return s;
}

std::string trim(const std::string &text)
{
    size_t b = 0, e = text.size();
    while (b < e && space(text[b]))
        b++;
    while (e > b && space(text[e - 1]))
        e--;
    return text.substr(b, e - b);
}

std::vector<std::string> split(const std::string &text, const std::string &separator)
{
    std::vector<std::string> out;
    if (separator.empty()) {
        if (!text.empty())
            out.push_back(text);
        return out;
    }
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        // Empty pieces are dropped, so doubled, leading and trailing separators leave no trace: "a
        // b" split at a blank gives "a" and "b".
        if (!piece.empty())
            out.push_back(piece);
        if (at == std::string::npos)
            return out;
        start = at + separator.size();
    }
}

long fixdate(std::string &value)
{
    int y, m, d;
    // The order is year, month, day, with "-" or "/" between. "2024/3/5" becomes "2024-03-05"; the
    // zero padding makes text order agree with date order. The ranges of month and day are not
    // checked.
    if (std::sscanf(value.c_str(), "%d-%d-%d", &y, &m, &d) != 3 && std::sscanf(value.c_str(), "%d/%d/%d", &y, &m, &d) != 3)
        return -1;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    value = buf;
    return 0;
}

/* ---- parser ---- */
namespace {

void bind(Values &values, const std::string &text)
{
    Bound b;
    b.text = text;
    values.push_back(std::move(b));
}

/* "column LIKE 'pre' || ? || '%'" with w bound, then e. */
std::string like(Values &values, const char *column, const char *pre, const std::string &w, const char *e)
{
    bind(values, w);
    std::string s = std::string(column) + " LIKE ";
    // An empty pre gives "? || '%'", a match at the start of the column, while "%" gives a match
    // anywhere in it.
    if (*pre)
        s += std::string("'") + pre + "' || ";
    return s + "? || '%'" + e;
}

/* The five patterns of a word start in a column: at the start, after a
 * blank, ".", "-" or "_". */
std::string word_starts(Values &v, const char *column, const std::string &w, const char *e)
{
    // C++ does not fix the order in which the calls in such a sum run. It has no effect here
    // because each call binds the same w; clauses that bind different values need separate
    // statements. The last pattern escapes its own underscore, so it needs ESCAPE even when w does
    // not.
    return like(v, column, "", w, e) + "OR " + like(v, column, "% ", w, e) + "OR " + like(v, column, "%.", w, e) +
           "OR " + like(v, column, "%-", w, e) + "OR " + like(v, column, "%\\_", w, " ESCAPE '\\'");
}

std::string opword(const Token *t, bool first)
{
    // The first condition written has nothing to join to, so an AND or OR on it is dropped and
    // only NOT is kept.
    if (first)
        return t->flags == kNot ? "NOT" : "";
    return t->flags == kNot ? "AND NOT" : t->flags == kOr ? "OR" : "AND";
}

std::string plain_clause(Values &v, const std::string &P, const std::string &w, const char *e)
{
    // The second inner parenthesis is left open so that the branches below can add alternatives to
    // it; the return closes both.
    std::string s = P + "((" + like(v, "_filename", "", w, e) + ") OR (" + like(v, "_name", "", w, e);
    // The shorter the word, the narrower the search. One byte matches only the start of _filename
    // or _name, two bytes also the later word starts in them, and three or more anywhere in them
    // plus _tags and _desc. The size is in bytes of the escaped word, so "é" counts as two.
    if (w.size() >= 3) {
        s += " OR (" + like(v, "_filename", "%", w, e) + ") OR (" + like(v, "_name", "%", w, e) + ") OR (" +
             like(v, "_tags", "", w, e) + "OR " + like(v, "_tags", "% ", w, e) + ") OR (" +
             word_starts(v, "_desc", w, e) + ")";
    } else if (w.size() == 2) {
        s += " OR " + like(v, "_filename", "% ", w, e) + "OR " + like(v, "_filename", "%.", w, e) + "OR " +
             like(v, "_filename", "%-", w, e) + "OR " + like(v, "_filename", "%\\_", w, " ESCAPE '\\' ") + "OR " +
             like(v, "_name", "% ", w, e) + "OR " + like(v, "_name", "%.", w, e) + "OR " +
             like(v, "_name", "%-", w, e) + "OR " + like(v, "_name", "%\\_", w, " ESCAPE '\\'");
    }
    return s + ")) ";
}

std::string kind_clause(Values &v, const Token *t)
{
    const std::string &k = t->value;
    // SQL puts the word in the same place for each operator used here: NOT IN, NOT LIKE and IS
    // NOT.
    const char *notw = t->flags == kNot ? "NOT " : "";
    static const struct {
        const char *value, *op, *list;
    } fixed[] = {{"code", "IN", "('java', 'javascript')"},
                 {"oruobject", "LIKE", "'oruobject\\_%' ESCAPE '\\'"},
                 {"opengl", "IN", "('shader', 'pass', 'material', 'model')"},
                 {"oru", "IN", "('orudsp', 'oruzvl', 'oruexpr')"},
                 {"image", "IN", "('imagefile', 'vectorimagefile')"},
                 {"text", "IN", "('textfile', 'json', 'xmlfile', 'yaml')"}};
    for (const auto &f : fixed)
        if (k == f.value)
            return std::string("(_kind ") + notw + f.op + " " + f.list + ") ";
    if (k == "other") {
        const char *x = t->flags == kNot ? "" : "NOT ";
        return std::string("(_kind ") + x + "IN " + kKnownKinds + " AND _kind " + x + "IN " + kDocKinds + ") ";
    }
    std::string name = k == "audio" || k == "sound"   ? "audiofile"
                       : k == "video" || k == "movie" ? "moviefile"
                       : k == "snippet"               ? "snippetfile"
                                                      : k;
    bind(v, name);
    return std::string("(_kind IS ") + notw + "?) ";
}

std::string package_clause(Values &v, const Token *t)
{
    const char *notw = t->flags == kNot ? "NOT " : "";
    // package:NULL finds rows without a package, whether stored as NULL or as an empty string.
    // This case binds no value.
    if (t->value == "NULL")
        return std::string("(_package IS ") + notw + "NULL OR _package IS '') ";
    bind(v, t->value);
    return std::string("(_package IS ") + notw + "?) ";
}

void append_block(QueryInfo &q, bool &empty, const std::vector<const Token *> &terms,
                  std::string (*clause)(Values &, const Token *))
{
    if (terms.empty())
        return;
    // The block is joined by AND whatever operators its terms had, and the terms inside it by OR.
    if (!empty)
        q.where += "AND";
    q.where += " (";
    // Each clause binds its value as its text is added, so the block's values follow those already
    // in the record.
    for (size_t i = 0; i < terms.size(); i++)
        q.where += (i ? "OR " : "") + clause(q.values, terms[i]);
    q.where += ") ";
    empty = false;
}

} // namespace

// Writes the condition for one list and calls itself for groups, each with a fresh record. empty
// stays true until some text has been written. Kinds, packages and "lastadded" are set aside
// during the loop and written after it, so their values must not be bound earlier.
long parse_do(QueryInfo &q, const char *inheritedkey)
{
    bool empty = true;
    std::vector<const Token *> kinds, packages;
    std::string lastadded;
    if (!q.tokens)
        return -1;
    for (size_t i = 0; i < q.tokens->size(); i++) {
        const Token *t = (*q.tokens)[i].get();
        // i alone is not enough: in "kind:audio foo" the kind is set aside, so foo is still the
        // first condition written and must not start with AND.
        const std::string P = opword(t, i == 0 || empty);
        if (t->group) {
            if (t->members.empty())
                continue;
            QueryInfo sub;
            sub.tokens = &t->members;
            // The scope goes into the group and comes back out, so a factory or path term inside a
            // group counts for the terms around it too.
            sub.scoped = q.scoped;
            if (parse_do(sub, t->key.empty() ? nullptr : t->key.c_str()) != 0)
                continue; // a group that says nothing writes nothing
            // The first ordering and the first limit found win.
            if (q.orderby.empty())
                q.orderby = sub.orderby;
            if (q.limit == 0)
                q.limit = sub.limit;
            q.scoped = sub.scoped;
            q.where += " " + P + " ( " + sub.where + " ) ";
            q.values.insert(q.values.end(), sub.values.begin(), sub.values.end());
            empty = false;
            continue;
        }
        // A term's own key beats the group's: in name:(a tag:b), a is searched as a name and b in
        // _tags.
        const std::string key = !t->key.empty() ? t->key : inheritedkey ? inheritedkey : "";
        const std::string w = escape_forlike(t->value);
        const char *e = like_escape(w);
        std::string clause;
        Values &v = q.values;
        if (key.empty())
            clause = plain_clause(v, P, w, e);
        else if (key == "name" || key == "filename")
            clause = P + " ((" + word_starts(v, "_filename", w, e) + ") OR (" + word_starts(v, "_name", w, e) + ")) ";
        else if (key == "tag" || key == "tags")
            clause = P + " (" + like(v, "_tags", "", w, e) + "OR " + like(v, "_tags", "% ", w, e) + "OR " +
                     like(v, "_tags", "%,", w, e) + ") ";
        else if (key == "text")
            clause = P + " (" + like(v, "_filtertext", "", w, e) + "OR " + like(v, "_filtertext", "% ", w, e) + ") ";
        else if (key == "path" || key == "location") {
            clause = P + " (" + like(v, "_path", "%", w, e) + ") ";
            q.scoped = true;
        } else if (key == "before" || key == "after") {
            std::string date = t->value;
            // A date that cannot be read writes no clause and binds nothing.
            if (fixdate(date) == 0) {
                bind(v, date);
                clause = P + (key == "before" ? " (_modified < ?) " : " (_modified > ?) ");
            }
        } else if (key == "collection") {
            // Collected apart so that values join the record only together with a condition.
            Values cv;
            std::string c = collection_condition(t->value, q, cv);
            if (!c.empty()) {
                clause = P + c;
                v.insert(v.end(), cv.begin(), cv.end());
                q.scoped = true;
            }
        } else if (key == "recent") {
            // Called before the clause is put together, so what it adds to v is in place when the
            // list's text is written.
            std::string list = recent_list(v);
            clause = P + " (_filename" + (t->value == "true" ? "" : " NOT") + " IN (" + list + ")) ";
            q.scoped = true;
        } else if (key == "factory")
            q.scoped = t->value == "true";
        else if (key == "kind")
            kinds.push_back(t);
        else if (key == "package") {
            packages.push_back(t);
            q.scoped = true;
        } else if (key == "lastadded") {
            // Always joined by AND below, so it takes no operator but NOT.
            lastadded = std::string(t->flags == kNot ? "NOT" : "") +
                        " (_added > (SELECT _value from _environment WHERE _key IS 'builddate')) ";
            if (q.orderby.empty())
                q.orderby = "_added DESC";
            // "lastadded:20" limits the result to 20 rows. A value that is not a number reads as 0
            // and sets no limit.
            long n = std::atol(t->value.c_str());
            if (q.limit == 0 && n != 0)
                q.limit = n;
        }
        // clause is also empty for a key not handled above, so such a term adds neither text nor
        // value.
        if (!clause.empty()) {
            q.where += clause;
            empty = false;
        }
    }
    // For "kind:audio foo" this gives foo's clause first, then "AND ((_kind IS ?) ) ", with the
    // values in the same order.
    append_block(q, empty, kinds, kind_clause);
    append_block(q, empty, packages, package_clause);
    if (!lastadded.empty()) {
        if (!empty)
            q.where += " AND ";
        q.where += lastadded;
        q.scoped = true;
        empty = false;
    }
    return empty ? -1 : 0;
}

long parse(QueryInfo &q, const char *inheritedkey)
{
    long r = parse_do(q, inheritedkey);
    if (r != 0)
        return r;
    q.where = " (" + q.where + ") ";
    if (!q.scoped) {
        Values fv;
        // The exclusion's text starts with a blank, which separates it from AND. Its values go
        // last because its placeholders do.
        q.where += "AND" + factory_query(fv);
        q.values.insert(q.values.end(), fv.begin(), fv.end());
    }
    return 0;
}

const std::string &factory_query(Values &values)
{
    static bool built = false;
    static std::string text;
    static Values kept;
    if (!built) {
        // The first call fixes the roots for the rest of the run; later calls only copy the kept
        // values to their caller.
        built = true;
        text = " (_path NOT LIKE 'Q31:/%' AND _path NOT LIKE './%'";
        std::vector<std::string> roots;
        if (const char *repos = vekdb_q31repos())
            roots.push_back(repos);
        if (short examples = path_examplesfolder()) {
            char name[VEK_PATH_MAX] = "", conformed[VEK_PATH_MAX] = "";
            if (path_topathname(examples, "", name) == 0 && name[0] && path_nameconform(name, conformed, 0, 10) == 0 &&
                conformed[0])
                roots.push_back(conformed);
        }
        // One placeholder and one value per root, added in the same pass so that they stay paired.
        for (const std::string &root : roots) {
            text += " AND _path NOT LIKE ? || '%' ESCAPE '\\'";
            bind(kept, escape_forlike(root));
        }
        text += ") ";
    }
    values.insert(values.end(), kept.begin(), kept.end());
    return text;
}

std::string QueryInfo::querystring(Values *all) const
{
    std::string s = prefix + where;
    if (all) {
        *all = prefixvalues;
        all->insert(all->end(), values.begin(), values.end());
    }
    if (!orderby.empty())
        s += " ORDER BY " + orderby + " ";
    if (limit != 0) {
        s += " LIMIT ? ";
        if (all) {
            Bound b;
            b.integer = true;
            b.number = limit;
            all->push_back(b);
        }
    }
    return s;
}

void QueryInfo::passto(QueryInfo &target)
{
    // A setting the target already has wins. This record's own is cleared in either case, so its
    // querystring no longer writes it.
    if (!orderby.empty()) {
        if (target.orderby.empty())
            target.orderby = orderby;
        orderby.clear();
    }
    if (limit != 0) {
        if (target.limit == 0)
            target.limit = limit;
        limit = 0;
    }
    target.scoped = scoped;
}

std::string status_condition(Values &values)
{
    std::string s = "(_status IS ''";
    object *open = (object *)gensym("##currently_open_projects##")->thing;
    // The symbol may be bound to nothing or to another class of object; then only the empty status
    // is allowed. With one open project named Demo the result is "(_status IS '' OR _status IS ?)"
    // and the value "project:Demo".
    if (open && object_classname(open) == gensym("linklist")) {
        for (long i = 0, n = linklist_getsize((_linklist *)open); i < n; i++) {
            object *project = (object *)linklist_getindex((_linklist *)open, i);
            symbol *name = project ? object_attr_getsym(project, gensym("name")) : nullptr;
            if (name && name != gensym("")) {
                bind(values, std::string("project:") + name->name);
                s += " OR _status IS ?";
            }
        }
    }
    return s + ")";
}

std::string search_prefix(const std::string &optimized, Values &values)
{
    std::string prefix = "SELECT DISTINCT _filename, _kind, _type, _typedesc, _added, _created, _modified, _tags, "
                         "_path, _name, _desc, _package, _icon, _meta FROM _things WHERE (_filename IS NOT NULL AND " +
                         status_condition(values) + " AND _kind NOT IN ('folder', 'application')) AND ";
    // Looks for the keys in the canonical text, so optimize must have filled it. Without this
    // exception kind:reffile would contradict the prefix and find nothing.
    if (optimized.find("kind:") == std::string::npos && optimized.find("collection:") == std::string::npos &&
        optimized.find("lastadded:") == std::string::npos)
        prefix += std::string(" (_kind NOT IN ") + kDocKinds + ") AND ";
    // The prefix ends in "AND " and needs a condition behind it, which is why compile gives up
    // when parse writes none.
    return prefix;
}

/* ---- running ---- */

long run(const std::string &text, const Values &values, t_db_result **result)
{
    // Cleared first, so a caller can test the pointer even after an early return.
    if (result)
        *result = nullptr;
    if (!s_db)
        return -1;
    typedef long (*execbound_fn)(void *, const char *, long, const t_db_value *, object **);
    auto exec = (execbound_fn)zgetfn(s_db, gensym("execbound"));
    if (!exec)
        return -1;
    std::vector<t_db_value> bound(values.size());
    for (size_t i = 0; i < values.size(); i++) {
        if (values[i].integer) {
            bound[i].kind = t_db_value::DB_VALUE_INTEGER;
            bound[i].integer = values[i].number;
        } else {
            bound[i].kind = t_db_value::DB_VALUE_TEXT;
            // Only the pointer is stored, so values must stay unchanged until exec returns.
            bound[i].text = values[i].text.c_str();
            bound[i].length = values[i].text.size();
        }
    }
    return exec(s_db, text.c_str(), (long)bound.size(), bound.data(), (object **)result);
}

void rows_to_sqlresult(t_db_result *result, _dictionary *d)
{
    _atomarray *rows = atomarray_new(0, nullptr);
    atomarray_flags(rows, ATOMARRAY_FLAG_FREECHILDREN);
    const long fields = db_result_numfields(result);
    for (long r = 0, n = db_result_numrecords(result); r < n; r++) {
        _dictionary *row = dictionary_new();
        for (long f = 0; f < fields; f++) {
            const char *value = db_result_string(result, r, f);
            // A null column is stored as an empty string, so each row has an entry for each field.
            dictionary_appendstring(row, gensym(db_result_fieldname(result, f)), value ? value : "");
        }
        atom a;
        atom_setobj(&a, row);
        atomarray_appendatom(rows, &a);
    }
    dictionary_appendatomarray(d, gensym("sqlresult"), (object *)rows);
}

} // namespace unibrowser

using namespace unibrowser;

long unibrowser::compile(const char *text, std::string &sql, Values &values, std::string &optimized, _dictionary *elements)
{
    TokenList tokens = tokenize(text);
    if (tokens.empty())
        return -1;
    optimize(tokens, optimized, elements, "");
    // Removes the blank that optimize leaves behind the last token.
    if (!optimized.empty())
        optimized.pop_back();
    QueryInfo q;
    q.tokens = &tokens;
    q.prefix = search_prefix(optimized, q.prefixvalues);
    if (parse(q, nullptr) != 0)
        return -1;
    sql = q.querystring(&values);
    return 0;
}

void unibrowser_search_setdatabase(t_database *db) { s_db = db; }
t_database *unibrowser_search_getdatabase(void) { return s_db; }

long unibrowser_search_dosearch(const char *text, _dictionary *result)
{
    if (!result)
        return -1;
    _dictionary *elements = dictionary_new();
    std::string sql, optimized;
    t_db_result *rows = nullptr;
    Values values;
    // Nothing is put into result until the text has compiled and the query has run, so elements is
    // still this function's to free on failure.
    if (compile(text, sql, values, optimized, elements) != 0 || run(sql, values, &rows) != 0 || !rows) {
        object_free(rows);
        object_free(elements);
        return -1;
    }
    rows_to_sqlresult(rows, result);
    dictionary_appendstring(result, gensym("optimized"), optimized.c_str());
    dictionary_appenddictionary(result, gensym("elements"), (object *)elements);
    object_free(rows);
    return 0;
}

void unibrowser_search_initclass(void)
{
    for (const char *s : {"searchterm_token", "sqlresult", "tags", "other", "filelist", "getcontents", "optimized",
                          "elements", "getnames", "snippetinfo", "file", "docs", "unibrowser", "orusnippet"})
        gensym(s);
    // Stored as a plain object pointer; whoever fetches it must cast it back to a function that
    // takes a dictionary and returns long.
    gensym("##unibrowser_search_ootd##")->thing = (object *)unibrowser_search_ootd;
}
