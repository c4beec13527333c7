/* Vek Helper, the engine program: one WebKit view per view id, driven by
 * vek over the pipe (web/protocol/protocol.h). Everything runs on GTK's
 * main thread. */
#pragma once

#include "web/protocol/protocol.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <string>

namespace vekhelper {

struct View {
    uint32_t id = 0;
    int mode = 1; /* 0 offscreen, 1 embedded, 2 offscreen transparent */
    int width = 0, height = 0;
    GtkWidget *toplevel = nullptr; /* the plug or the offscreen window */
    WebKitWebView *web = nullptr;
    /* snapshots: one in flight at most, no more than one per frame time */
    bool snapshotBusy = false, snapshotWanted = false;
    guint snapshotTimer = 0;
    gint64 lastSnapshot = 0;
    std::string lastPixels;
    int lastWidth = 0, lastHeight = 0;
    bool closing = false;
};

/* The program's state. */
struct Engine {
    int out = 1;
    vekweb::MessageReader reader;
    WebKitWebContext *context = nullptr;
    WebKitSettings *settings = nullptr;
    std::map<uint32_t, View *> views;
    int32_t nextRequest = 1, nextDialog = 1, nextMenu = 1;
    std::map<int32_t, WebKitURISchemeRequest *> requests; /* waiting for vek's answer */
    std::map<int32_t, std::pair<uint32_t, WebKitScriptDialog *>> dialogs; /* by id: the view and the dialog */
    std::map<int32_t, std::pair<uint32_t, WebKitOptionMenu *>> menus; /* offscreen drop-downs shown in vek */
    bool quitting = false;
    int status = 0; /* the exit status */
};

Engine &engine();

/* Sends a message to vek; a failed write (vek gone) ends the program. */
void send(vekweb::Message m);
void send_log(int level, const std::string &text);

/* The web context with the settings of the first message. */
void apply_settings(const vekweb::Message &m);
/* The context, made with defaults when no settings came. */
WebKitWebContext *context();

/* X errors are ignored from start-up on. */
void ignore_x_errors();

/* Views. */
void view_create(const vekweb::Message &m);
void view_message(View *v, const vekweb::Message &m);
void view_close(View *v);
View *view_of(WebKitWebView *web);

/* The scheme requests' answers. */
void scheme_answer(int32_t id, bool handled);
void scheme_forget_view(WebKitWebView *web);

/* The source of a page function that copies a value into plain arrays
 * and objects (functions and host objects as objects of their own
 * enumerable properties, a value met again as the same copy, dates and
 * array buffers null, nothing deeper than the bound, at most a fixed
 * number of values), so that every value can leave the page. */
std::string js_plain_function();

/* The page's vek object: installed in the view's every frame, its
 * requests sent to vek; vek's messages for it. */
void vekext_install(View *v);
void vekext_message(View *v, const vekweb::Message &m);
void vekext_forget(View *v);

/* A page value as an engine value, bounded in depth and size. */
vekweb::Value js_to_value(JSCValue *value);

} // namespace vekhelper
