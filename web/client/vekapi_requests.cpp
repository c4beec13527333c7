/*
 * Unpacks a page's query, runs it by name and sends the outcome back under the query's id.
 * vekapi_processmessage does the unpacking and replying, and vekapi_request picks the handler,
 * which returns success and may fill the result. Dictionaries are looked up by name for each
 * request and held by a retain, so every path that finds one must release it. In the other
 * direction, vekapi_anything turns a selector and its atoms into one list for the page.
 */
#include "web/client/vekapi_requests.h"
#include "web/client/client.h"
#include "kernel/data/dictobj.h"
#include "kernel/post.h"

using vekweb::Value;
using vekweb::ValueType;

namespace {

/* the text of a console request: one value's text form, else the list's */
std::string console_text(const Value &list)
{
    // A list of one loses its brackets, so ["e"] is written as "e", while an empty list is written
    // as [].
    return vekweb::value_totext(list.size() == 1 ? list.at(0) : list);
}

bool to_outlet(object *owner, const Value &list, Value *)
{
    if (list.type() != ValueType::List || list.size() == 0)
        return false;
    long count = 0;
    atom *atoms = nullptr;
    // The atom array belongs to this function from here on. The next call gets count and array by
    // address and may change both, so the freeing below must use the values as they are then.
    vekweb::webvalue_atomsfromlist(list, 0, &count, &atoms);
    vekweb::webvalue_namedreferences(&count, &atoms);
    // Without an owner nothing is sent, yet the request counts as done. The owner gets the array
    // itself, so it is freed only after this call.
    if (owner)
        object_method_imp(owner, gensym("v8_outlet"), (void *)(t_ptr_int)count, atoms, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr);
    vekweb::webvalue_freeatoms(count, atoms);
    return true;
}

/* The registered dictionary named by the list's first entry, retained. */
_dictionary *named(const Value &list, std::string *name)
{
    *name = list.at(0).getString();
    // Null when no such dictionary is registered; otherwise the caller must release it. Callers
    // check first that entry 0 exists and is a string.
    return dictobj_findregistered_retain(gensym(name->c_str()));
}

bool get_dict(object *, const Value &list, Value *result)
{
    // The type is tested before the size and the size before the entry, so list.at(0) is reached
    // only when it exists.
    if (list.type() != ValueType::List || list.size() < 1 || list.at(0).type() != ValueType::String) {
        *result = Value::string("getDict: bad argument");
        return false;
    }
    std::string name;
    _dictionary *d = named(list, &name);
    if (!d) {
        *result = Value::string("unknown dictionary " + name);
        return false;
    }
    *result = Value::dictionary();
    vekweb::webvalue_setdictionaryfromvek(d, *result);
    dictobj_release(d);
    return true;
}

bool set_dict(object *, const Value &list, Value *result)
{
    if (list.type() != ValueType::List || list.size() < 2 || list.at(0).type() != ValueType::String
        || list.at(1).type() != ValueType::Dictionary) {
        *result = Value::string("setDict: bad arguments, needs name and dictionary value");
        return false;
    }
    std::string name;
    _dictionary *d = named(list, &name);
    if (!d) {
        *result = Value::string("unknown dictionary " + name);
        return false;
    }
    // The answer is read back from the dictionary after the change and is not an echo of the
    // argument, so the page sees what is now stored.
    vekweb::webvalue_setvekdictionary(list.at(1), d);
    *result = Value::dictionary();
    vekweb::webvalue_setdictionaryfromvek(d, *result);
    dictobj_release(d);
    return true;
}

} // namespace

bool vekapi_request(object *owner, const std::string &request, const Value &args, Value *result)
{
    // An unknown name, or one in other case such as "Post", matches no branch and ends as failure
    // with a null result.
    bool ok = false;
    if (request == "outlet") {
        ok = to_outlet(owner, args, result);
    } else if (request == "post" || request == "error" || request == "warn") {
        /* a direct query whose arguments are no list writes its one value */
        std::string text = args.type() == ValueType::List ? console_text(args) : vekweb::value_totext(args);
        // The page's text goes in as an argument of "%s", since a percent sign in it would
        // otherwise be read as a format.
        if (request == "post")
            object_post(nullptr, "%s", text.c_str());
        else if (request == "error")
            object_error(nullptr, "%s", text.c_str());
        else
            warn("%s", text.c_str());
        ok = true;
    } else if (request == "getDict") {
        ok = get_dict(owner, args, result);
    } else if (request == "setDict") {
        ok = set_dict(owner, args, result);
    }
    // This works only if the caller passes a Value that is still Invalid; one already filled would
    // come back as the answer.
    if (result->type() == ValueType::Invalid)
        *result = Value::null();
    return ok;
}

bool vekapi_processmessage(VekCefClient &client, const std::string &name, const Value &args)
{
    // Other messages are turned away before args is touched, as their arguments may have another
    // shape.
    if (name != "sendQueryToBrowser")
        return false;
    Value result;
    bool ok = vekapi_request(client.getOwner(), args.at(1).getString(), args.at(2), &result);
    Value reply = Value::list();
    // The id is returned as it came, so the page can match the answer to its query.
    reply.append(Value::integer(args.at(0).getInt()));
    reply.append(Value::boolean(ok));
    reply.append(std::move(result));
    client.sendToPage("sendQueryToRenderer", std::move(reply));
    // True says that the message was handled; a failed request is reported only inside the reply.
    return true;
}

Value vekapi_anything(symbol *s, long argc, const atom *argv)
{
    Value list = Value::list();
    list.append(Value::string(s ? s->name : ""));
    for (long i = 0; i < argc; i++) {
        // The bound is tested first, so the atom after the last is never read. Symbols can be
        // compared by pointer because gensym gives one symbol for each name.
        if (i + 1 < argc && atom_gettype(argv + i) == ATOM_SYM && atom_getsym(argv + i) == gensym("dictionary")
            && atom_gettype(argv + i + 1) == ATOM_SYM) {
            if (_dictionary *d = dictobj_findregistered_retain(atom_getsym(argv + i + 1))) {
                Value content = Value::dictionary();
                vekweb::webvalue_setdictionaryfromvek(d, content);
                dictobj_release(d);
                list.append(std::move(content));
                // Skips the name, and the loop's own step then passes the word "dictionary". For
                // an unregistered name neither happens, and both are added as ordinary symbols.
                i++;
                continue;
            }
        }
        // The atom goes in at the list's end. The index cannot come from i, because a dictionary
        // uses two atoms but fills one entry: for foo, dictionary, NAME, 1 the 1 has i = 2 and
        // lands at index 2, not 3.
        vekweb::webvalue_setlistfromatoms(1, argv + i, list, (long)list.size());
    }
    return list;
}
