/* The application's end of the page's vek object: the requests of one
 * client's pages ("vek_getDict_call" and the rest) acted on and answered
 * with "vek_v8_callback", the box messages that pages bound with bindInlet
 * carried into them, and the colour theme sent to the page's theme-change
 * callback. A request whose entries are short or of the wrong types is
 * dropped without an answer. Main thread only. */
#ifndef VEK_WEB_CLIENT_DISPATCHER_H
#define VEK_WEB_CLIENT_DISPATCHER_H
#include "kernel/vek.h"
#include "web/values/values.h"

#include <map>
#include <string>
#include <vector>

class VekCefClient;

/* The file-list text of a drag: [ { "kind" : "file", "path" : "..." } ],
 * entries ", " apart, "folder" for a folder; names that are no path of
 * the system are left out. */
std::string vek_page_dragtext(const std::vector<std::string> &names);

/* "Version 8.6.4 (revision) (x64 linux)". */
std::string vek_page_versionbanner();

class VekPageDispatcher {
public:
    explicit VekPageDispatcher(VekCefClient *client) : client_(client) {}

    /* A request from the page: true when it was one of the table's. */
    bool received(const std::string &name, const vekweb::Value &entries);
    /* A message of the box: to the callback bound to its selector. */
    void onAnything(symbol *selector, long argc, atom *argv);
    /* The application's colour theme changed. */
    void themeChanged();
    /* The current theme to a page callback, kept registered unless erase. */
    void sendCurrentTheme(int32_t id, bool erase);

private:
    void answer(int32_t id, vekweb::Value value);
    void callOwnersOwner(const char *method, long count, atom *atoms, t_atom_long id, bool withId);
    std::string chooseItems();

    VekCefClient *client_;
    int32_t themeCallback_ = 0;
    bool hasThemeCallback_ = false;
    std::map<std::string, int32_t> boundInlets_;
};

#endif
