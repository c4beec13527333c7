/*
 * Serves the requests that a page's scripts send to the application and carries messages and theme
 * changes back to them. A request arrives by name with a list of entries, whose types are checked
 * before use, and a reply goes back under the callback id the page supplied. Inlet bindings and
 * the theme callback are remembered from such requests, so later box messages and theme changes
 * reach the page only after it has registered for them. Calls meant for the application go to the
 * client's owner, or to that object's own owner, and are dropped when the target is gone or lacks
 * the method.
 */
#include "web/client/dispatcher.h"
#include "web/client/client.h"
#include "environment/filepanels.h"
#include "kernel/data/dictobj.h"
#include "kernel/files/path.h"
#include "kernel/linklist.h"
#include "style/jcolortheme.h"
#include "ui/dialogs/dialogs.h"

#ifndef VEK_SOURCE_REVISION
// Must be a string literal when the build defines it, since the version banner joins it to the
// literals beside it.
#define VEK_SOURCE_REVISION "unknown"
#endif

using vekweb::Value;
using vekweb::ValueType;

namespace {

// The size is tested first, so a short list is refused without reading past its end.
bool is_int(const Value &entries, size_t i)
{
    return entries.size() > i && entries.at(i).type() == ValueType::Integer;
}

bool is_string(const Value &entries, size_t i)
{
    return entries.size() > i && entries.at(i).type() == ValueType::String;
}

/* The entries from first on as atoms, dictionaries by registered name. */
struct page_atoms {
    long count = 0;
    atom *atoms = nullptr;
    page_atoms(const Value &entries, long first)
    {
        // Conversion comes first, then dictionaries are replaced by names. The second step gets
        // both addresses because it may change the count and the array.
        vekweb::webvalue_atomsfromlist(entries, first, &count, &atoms);
        vekweb::webvalue_namedreferences(&count, &atoms);
    }
    ~page_atoms() { vekweb::webvalue_freeatoms(count, atoms); }
    // A copy would free the same atoms twice.
    page_atoms(const page_atoms &) = delete;
    page_atoms &operator=(const page_atoms &) = delete;
};

/* The kinds of the file-list texts: a folder has no file name. */
void append_item(std::string &text, bool &first, short folder, const char *name, bool isFolder)
{
    char full[VEK_PATH_MAX] = "", conformed[VEK_PATH_MAX] = "";
    // Leaving before the separator is written keeps a failed item from adding a stray comma.
    if (path_topathname(folder, name, full) != 0)
        return;
    path_nameconform(full, conformed, 0, 10);
    if (!first)
        text += ", ";
    first = false;
    text += isFolder ? "{ \"kind\" : \"folder\"," : "{ \"kind\" : \"file\",";
    text += "\"path\" : \"";
    text += conformed;
    text += "\"}";
}

} // namespace

// Builds a list with one kind and path per usable name; names that can't be resolved are left out,
// and with none left the result is just the brackets.
std::string vek_page_dragtext(const std::vector<std::string> &names)
{
    std::string text = "[ ";
    bool first = true;
    for (const std::string &name : names) {
        short folder = 0;
        char file[VEK_FILENAME_MAX] = "", conformed[VEK_PATH_MAX] = "";
        // The length is tested before the name reaches the fixed-size path buffers.
        if (name.empty() || name.size() >= VEK_PATH_MAX || path_frompathname(name.c_str(), &folder, file) != 0)
            continue;
        path_nameconform(name.c_str(), conformed, 0, 10);
        if (!first)
            text += ", ";
        first = false;
        // The split only decides the kind: an empty file part means the name was a folder. The
        // path written is the whole name, conformed.
        text += std::string("{ \"kind\" : \"") + (file[0] ? "file" : "folder") + "\", \"path\" : \"" + conformed + "\" }";
    }
    return text + " ]";
}

std::string vek_page_versionbanner()
{
    return std::string("Version ") + vek_versionstring() + " (" VEK_SOURCE_REVISION ") (x64 linux)";
}

// The entries are the callback id, a flag and the value. The flag is true here because the id
// serves one answer; callbacks that are used repeatedly get false.
void VekPageDispatcher::answer(int32_t id, Value value)
{
    Value entries = Value::list();
    entries.append(Value::integer(id));
    entries.append(Value::boolean(true));
    entries.append(std::move(value));
    client_->sendPageMessage("vek_v8_callback", std::move(entries));
}

void VekPageDispatcher::callOwnersOwner(const char *method, long count, atom *atoms, t_atom_long id, bool withId)
{
    // The owner can already have been cleared while the page still sends. An empty atom list is
    // not forwarded either, even for a return value.
    object *owner = client_->getOwner();
    if (!owner || count <= 0)
        return;
    object *o = (object *)object_attr_getobj(owner, gensym("owner"));
    if (!o || !zgetfn(o, gensym(method)))
        return;
    // The id, when wanted, goes before the count and atoms. Integers are cast to pointer width
    // because object_method takes untyped arguments.
    if (withId)
        object_method(o, gensym(method), (void *)id, (void *)(t_atom_long)count, atoms);
    else
        object_method(o, gensym(method), (void *)(t_atom_long)count, atoms);
}

std::string VekPageDispatcher::chooseItems()
{
    std::string text = "[ ";
    _linklist *list = nullptr;
    // A dialog that fails or gives no list still yields the empty brackets, so the waiting page
    // gets its answer.
    if (jdialog_choosefilesandfolders(&list, 0) == 0 && list) {
        bool first = true;
        for (long i = 0, n = (long)linklist_getsize(list); i < n; i++) {
            auto *item = (t_filepanel_item *)linklist_getindex(list, i);
            if (item && item->path)
                append_item(text, first, item->path, item->name, item->type == VEK_FOURCC('f', 'o', 'l', 'd'));
        }
    }
    // Outside the success test, so a list that came with an error code is freed too.
    if (list)
        object_free(list);
    return text + " ]";
}

// Without a theme dictionary an empty one is sent. The erase flag is true for a single request and
// false for the registered callback, which must stay usable for the next change.
void VekPageDispatcher::sendCurrentTheme(int32_t id, bool erase)
{
    Value theme = Value::dictionary();
    if (_dictionary *d = jcolor_create_current_theme_dictionary(2)) {
        vekweb::webvalue_setdictionaryfromvek(d, theme);
        object_free(d);
    }
    Value entries = Value::list();
    entries.append(Value::integer(id));
    entries.append(Value::boolean(erase));
    entries.append(std::move(theme));
    client_->sendPageMessage("vek_v8_callback", std::move(entries));
}

// True means the name was known, even if its entries were malformed and ignored; false is left for
// names not handled here.
bool VekPageDispatcher::received(const std::string &name, const Value &entries)
{
    const size_t n = entries.size();
    if (name == "vek_getDict_call") {
        if (!is_int(entries, 0) || !is_string(entries, 1))
            return true;
        Value dict = Value::dictionary();
        // An unknown dictionary name is answered with an empty dictionary, so the callback still
        // runs. The retain is paired with the release below.
        if (_dictionary *d = dictobj_findregistered_retain(gensym(entries.at(1).getString().c_str()))) {
            vekweb::webvalue_setdictionaryfromvek(d, dict);
            dictobj_release(d);
        }
        answer(entries.at(0).getInt(), std::move(dict));
    } else if (name == "vek_setDict_call") {
        if (!is_string(entries, 0) || n < 2 || entries.at(1).type() != ValueType::Dictionary)
            return true;
        if (_dictionary *d = dictobj_findregistered_retain(gensym(entries.at(0).getString().c_str()))) {
            vekweb::webvalue_setvekdictionary(entries.at(1), d);
            dictobj_release(d);
        }
    } else if (name == "vek_outlet_call") {
        page_atoms a(entries, 0);
        object *owner = client_->getOwner();
        if (owner && a.count > 0 && zgetfn(owner, gensym("v8_outlet")))
            object_method(owner, gensym("v8_outlet"), (void *)(t_atom_long)a.count, a.atoms);
    } else if (name == "vek_bindInlet_call") {
        // Binding a name again replaces its callback id, so each selector has one callback.
        if (is_int(entries, 0) && is_string(entries, 1))
            boundInlets_[entries.at(1).getString()] = entries.at(0).getInt();
    } else if (name == "vek_getVekVersion_call") {
        if (is_int(entries, 0))
            answer(entries.at(0).getInt(), Value::string(vek_page_versionbanner()));
    } else if (name == "vek_getDraggedFiles_call" || name == "vek_getDroppedFiles_call") {
        if (n != 1 || !is_int(entries, 0))
            return true;
        // Copied before the clear below, as the answer is sent afterwards. A request for dropped
        // files uses the text up; one for dragged files leaves it in place.
        std::string text = client_->draggedFiles();
        if (name == "vek_getDroppedFiles_call")
            client_->draggedFiles().clear();
        answer(entries.at(0).getInt(), Value::string(text));
    } else if (name == "vek_openFileDialog_call" || name == "vek_openFolderDialog_call") {
        if (is_int(entries, 0)) {
            int32_t id = entries.at(0).getInt();
            answer(id, Value::string(chooseItems()));
        }
    } else if (name == "vek_getTheme_call") {
        if (n == 1 && is_int(entries, 0))
            sendCurrentTheme(entries.at(0).getInt(), true);
    } else if (name == "vek_onThemeChange_call") {
        // The page is told to drop the earlier callback before its id is overwritten, as the id is
        // known only here.
        if (hasThemeCallback_) {
            Value forget = Value::list();
            forget.append(Value::integer(themeCallback_));
            client_->sendPageMessage("vek_remove_v8_callback", std::move(forget));
        }
        // A call without an integer id just unregisters. The separate flag is needed because 0
        // could be a real id.
        hasThemeCallback_ = is_int(entries, 0);
        themeCallback_ = hasThemeCallback_ ? entries.at(0).getInt() : 0;
    } else if (name == "vek_send_call") {
        page_atoms a(entries, 0);
        callOwnersOwner("send", a.count, a.atoms, 0, false);
    } else if (name == "vek_v8_message_return_value") {
        if (n < 2 || !is_int(entries, 0))
            return true;
        // Entry 0 is the call id, so the returned values start at 1.
        page_atoms a(entries, 1);
        callOwnersOwner("retval", a.count, a.atoms, entries.at(0).getInt(), true);
    } else {
        return false;
    }
    return true;
}

void VekPageDispatcher::onAnything(symbol *selector, long argc, atom *argv)
{
    if (!selector || !client_->hasBrowser())
        return;
    // Only a selector the page has bound is passed on; others are dropped silently.
    auto bound = boundInlets_.find(selector->name);
    if (bound == boundInlets_.end())
        return;
    Value entries = Value::list();
    entries.append(Value::integer(bound->second));
    entries.append(Value::boolean(false));
    // The 2 skips the id and flag already in the list: with foo bound to id 7, the message foo 1 2
    // becomes 7, false, 1, 2.
    vekweb::webvalue_setlistfromatoms(argc, argv, entries, 2);
    client_->sendPageMessage("vek_v8_callback", std::move(entries));
}

void VekPageDispatcher::themeChanged()
{
    if (hasThemeCallback_ && client_->hasBrowser())
        sendCurrentTheme(themeCallback_, false);
}
