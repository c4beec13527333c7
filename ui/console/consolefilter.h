/* Which console rows a list shows: a text filter (plain text ignoring
 * case, or a regular expression between slashes), a type filter, and lists
 * of patchers, classes, objects and devices; and the time stamp a row
 * shows. Headless: the on-screen list keeps one of these.
 *
 * A row is shown when every filter that is set holds; as soon as any list
 * is set, rows without a live referent are hidden. */
#ifndef VEK_UI_CONSOLE_CONSOLEFILTER_H
#define VEK_UI_CONSOLE_CONSOLEFILTER_H
#include "ui/console/postrow.h"

#include <string>
#include <vector>

class ConsoleFilter {
public:
    ConsoleFilter() = default;
    ~ConsoleFilter();
    ConsoleFilter(const ConsoleFilter &) = delete;
    ConsoleFilter &operator=(const ConsoleFilter &) = delete;

    bool pass(const Postrow *row) const;
    /* False when the text is unchanged. */
    bool setText(const std::string &text);
    const std::string &text() const { return text_; }
    /* True when the regular expression is in use. */
    bool isRegex() const { return regex_ != nullptr; }
    /* Empties the patcher, class, object and device lists. */
    void clearLists();

    int type = -1; /* -1 all types, else only this one */
    std::vector<object *> patchers;
    std::vector<symbol *> classes;
    std::vector<object *> objects;
    std::vector<object *> devices;
    object *single = nullptr; /* the single patcher */

private:
    bool matches(const char *subject) const;
    bool listsPass(const Postrow *row) const;
    std::string text_;
    object *regex_ = nullptr; /* a "vekpcre" object */
};

/* The time stamp of a row made at rowtime, read at now (milliseconds):
 * "< 30 s", "< 1 min", "1 min", "N mins" up to 5, ">5 mins". */
std::string console_timestamp(double now, double rowtime);
#endif
