/* The page bindings: each binding is a script run at document start in
 * every frame of a view (main and sub-frames) and the script-message
 * channel through which its page code talks to the engine program. Every
 * frame context of a binding holds one waiting "listen" message whose
 * reply carries the messages for the page, so that vek reaches every
 * frame, whatever its origin. A binding's C++ side takes the page's other
 * messages and vek's ToPage messages; the ToPage messages it does not
 * take reach all contexts of the view. */
#pragma once

#include "web/render/helper.h"

#include <string>
#include <vector>

namespace vekhelper {

struct Binding {
    const char *channel; /* window.webkit.messageHandlers.<channel> */
    /* The page-side code. It runs inside a function that gives it
     * `channel.post(message)` (a Promise of the parsed reply),
     * `channel.listen(f)` (f(name, args) for each message to the page) and
     * `plain(value)` (a page value as plain arrays and objects). */
    std::string (*script)();
    /* A page message (other than listen and release) as an engine value;
     * answer it once with bindings_reply, now or later. */
    void (*page)(View *v, const vekweb::Value &message, WebKitScriptMessageReply *reply, JSCContext *context);
    /* A ToPage message; true when taken (it then goes to no page). */
    bool (*process)(View *v, const std::string &name, const vekweb::Value &args);
    /* The view goes: what the binding keeps for it goes too. */
    void (*forget)(View *v);
};

/* The bindings of every view, in order. */
const std::vector<const Binding *> &bindings();
const Binding &vekapi_binding();

void bindings_install(View *v);
void bindings_to_page(View *v, const vekweb::Message &m);
/* A new main document: the contexts of the old one are gone. */
void bindings_reset(View *v);
void bindings_forget_view(View *v);

/* A FromPage message to vek for the view; false (nothing sent) when it
 * does not fit a frame. */
bool bindings_send(View *v, const std::string &name, vekweb::Value args);
/* Answers a page message with a value, as JSON text the page parses;
 * releases the reply and the context. */
void bindings_reply(WebKitScriptMessageReply *reply, JSCContext *context, const vekweb::Value &value);
/* JSON text of a value: binary and non-finite numbers as null. */
std::string value_json(const vekweb::Value &v);

/* The page-side copier: "function plain(x) {...}" that makes a page value
 * plain arrays and objects (functions and host objects as objects of
 * their own enumerable properties, a value met again as the same copy,
 * nothing deeper than the bound or beyond the budget). */
std::string plain_copier(long budget);

} // namespace vekhelper
