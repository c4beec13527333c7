/* The page's window.VekAPI queries carried out in vek: the box's outlet,
 * console lines and the registered dictionaries; and the box's messages
 * handed to the page's handlers. Main thread only. */
#ifndef VEK_WEB_CLIENT_VEKAPI_REQUESTS_H
#define VEK_WEB_CLIENT_VEKAPI_REQUESTS_H
#include "kernel/vek.h"
#include "web/values/values.h"

#include <string>

class VekCefClient;

/* A page message: "sendQueryToBrowser" (query id, request name, arguments)
 * is carried out and answered once with "sendQueryToRenderer" (id,
 * success, result); true for it, false for any other name. */
bool vekapi_processmessage(VekCefClient &client, const std::string &name, const vekweb::Value &args);

/* One request: success, with the result (null when none) in *result. */
bool vekapi_request(object *owner, const std::string &request, const vekweb::Value &args, vekweb::Value *result);

/* A box message as "OnAnything" for the page: the selector, then the
 * arguments as values, where the symbol "dictionary" followed by the name
 * of a registered dictionary becomes that dictionary's content. */
vekweb::Value vekapi_anything(symbol *s, long argc, const atom *argv);

#endif
