/* Console row filters and time stamps (see consolefilter.h). */
#include "ui/console/consolefilter.h"

#include <algorithm>
#include <cctype>

namespace {

// Decides whether a console row is shown and words a row's age. setText turns text between slashes
// into a vekpcre object, and matches uses that object or else a substring search that ignores
// case. pass tests the text, the type and then the lists, stopping at the first that fails.
template <class T>
bool contains(const std::vector<T> &list, T item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool contains_nocase(const char *subject, const std::string &needle)
{
    // tolower is undefined for negative values, which bytes above 127 can be as plain char, hence
    // the cast.
    auto lower = [](char c) { return (char)std::tolower((unsigned char)c); };
    std::string hay(subject);
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != hay.end();
}

} // namespace

ConsoleFilter::~ConsoleFilter()
{
    if (regex_)
        object_free(regex_);
}

bool ConsoleFilter::setText(const std::string &text)
{
    if (text == text_)
        return false;
    text_ = text;
    if (regex_)
        object_free(regex_);
    regex_ = nullptr;
    // "/ab/" gives the pattern ab, while "//" is too short and stays plain text. If no regex
    // object results, the text is searched for with its slashes.
    if (text_.size() > 2 && text_.front() == '/' && text_.back() == '/') {
        std::string pattern = text_.substr(1, text_.size() - 2);
        regex_ = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("vekpcre"), pattern.c_str(), nullptr);
    }
    return true;
}

bool ConsoleFilter::matches(const char *subject) const
{
    if (!regex_)
        return contains_nocase(subject, text_);
    _atomarray *result = nullptr;
    long found = (long)(t_ptr_int)object_method(regex_, VEK_SYM("execute"), subject, &result, nullptr);
    if (result)
        object_free(result);
    /* a match the engine stopped at a limit (said as an error) is no answer:
     * the row is not hidden for it */
    return found == 0 ? result != nullptr : found != -1;
}

void ConsoleFilter::clearLists()
{
    patchers.clear();
    classes.clear();
    objects.clear();
    devices.clear();
}

bool ConsoleFilter::listsPass(const Postrow *row) const
{
    if (patchers.empty() && classes.empty() && objects.empty() && devices.empty() && !single)
        return true;
    object *referent = postrow_referent(row);
    if (!referent)
        return false;
    object *patcher = (object *)object_patcher(referent);
    // With single set, the patcher must be single or one of patchers. Without it, an empty
    // patchers list lets any patcher through.
    if (single ? patcher != single && !contains(patchers, patcher) : !patchers.empty() && !contains(patchers, patcher))
        return false;
    if (!classes.empty() && !contains(classes, object_classname(vekwindow_getpostreference(referent))))
        return false;
    if (!objects.empty() && !contains(objects, referent))
        return false;
    return devices.empty() || contains(devices, row->device);
}

bool ConsoleFilter::pass(const Postrow *row) const
{
    if (!text_.empty()) {
        // A match in either the class name or the row's text is enough; a missing or empty class
        // name is skipped.
        bool named = row->classname && *row->classname->name;
        if (!(named && matches(row->classname->name)) && !matches(row->text))
            return false;
    }
    if (type != -1 && type != row->type)
        return false;
    return listsPass(row);
}

std::string console_timestamp(double now, double rowtime)
{
    double m = (now - rowtime) / 60000.0;
    if (m < 0.5)
        return "< 30 s";
    if (m < 1)
        return "< 1 min";
    if (m < 2)
        return "1 min";
    // The cast drops the fraction: 2.9 minutes reads "2 mins", and exactly 5 still reads "5 mins".
    if (m <= 5)
        return std::to_string((int)m) + " mins";
    return ">5 mins";
}
