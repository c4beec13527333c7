/* The views: a WebKit view embedded in vek's window (XEmbed) or in an
 * offscreen window whose snapshots go to vek, its page events, script,
 * find, editing, dialogs and input. */
#include "kernel/data/json.h"
#include "web/render/bindings.h"

#include <gdk/gdkx.h>
#include <gtk/gtkx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vekhelper {

using vekweb::Kind;
using vekweb::Message;
using vekweb::Value;

namespace {

// One thirtieth of a second, 33333 microseconds.
constexpr gint64 kFrameMicros = 1000000 / 30;
/* the longest side of a view: a full snapshot stays under the frame limit */
constexpr int kMaxSide = 4000;
/* the most values a script's result copies */
constexpr long kMaxScriptValues = 1 << 20;

void post(View *v, Kind kind, std::vector<Value> args = {})
{
    send(vekweb::make_message(kind, v->id, std::move(args)));
}

/* Snapshots */

void take_snapshot(View *v);
void on_toplevel_destroy(GtkWidget *, gpointer data);

// The id is cleared first because returning G_SOURCE_REMOVE ends this source. If it stayed set,
// want_snapshot would believe a timer was still running and ask for no more snapshots.
gboolean snapshot_due(gpointer data)
{
    View *v = (View *)data;
    v->snapshotTimer = 0;
    take_snapshot(v);
    return G_SOURCE_REMOVE;
}

/* Asks for a snapshot no sooner than a frame after the last. */
void want_snapshot(View *v)
{
    // Mode 1 is embedded in a real window and draws there itself, so it needs no snapshots.
    if (v->mode == 1 || v->closing)
        return;
    // Set before the test below, so that a change during a running snapshot is remembered;
    // snapshot_done then asks again.
    v->snapshotWanted = true;
    if (v->snapshotBusy || v->snapshotTimer)
        return;
    // With the last snapshot at 1000000 and the clock at 1010000, 23333 microseconds are left and
    // the timer gets 23 ms. If a frame's time has already passed, it runs on the next turn of the
    // main loop.
    gint64 wait = v->lastSnapshot + kFrameMicros - g_get_monotonic_time();
    v->snapshotTimer = g_timeout_add(wait > 0 ? (guint)(wait / 1000) : 0, snapshot_due, v);
}

/* The bounding box of the pixels that differ from the last frame. */
bool dirty_area(const View *v, const std::string &pixels, int w, int h, int stride, int *x0, int *y0, int *x1,
    int *y1)
{
    // With no last frame of the same size to compare with, the whole picture counts as changed.
    if (v->lastWidth != w || v->lastHeight != h || v->lastPixels.size() != pixels.size()) {
        *x0 = *y0 = 0;
        *x1 = w;
        *y1 = h;
        return w > 0 && h > 0;
    }
    *x0 = w;
    *y0 = h;
    *x1 = *y1 = 0;
    // The box starts inside out, with x0 at w and x1 at 0, so the first differing row sets all its
    // sides. If none differs, x1 stays 0 and the result is false.
    for (int y = 0; y < h; y++) {
        const uint32_t *a = (const uint32_t *)(pixels.data() + (size_t)y * stride);
        const uint32_t *b = (const uint32_t *)(v->lastPixels.data() + (size_t)y * stride);
        // Only the w pixels of the row are compared; bytes that the stride adds after them do not
        // count.
        if (!memcmp(a, b, (size_t)w * 4))
            continue;
        int left = 0, right = w;
        // Neither loop needs a bound: memcmp has shown that the row holds a differing pixel, and
        // both stop there at the latest.
        while (a[left] == b[left])
            left++;
        while (a[right - 1] == b[right - 1])
            right--;
        *x0 = std::min(*x0, left);
        *x1 = std::max(*x1, right);
        *y0 = std::min(*y0, y);
        *y1 = y + 1;
    }
    // Right and bottom lie one past the last changed pixel. Changes at x 10 to 19 in row 5 and x
    // 15 to 29 in row 8 give 10, 5, 30, 9.
    return *x1 > *x0;
}

// Gets the view's id instead of its pointer, as the view may be closed while the engine draws. The
// result must be fetched and released even then.
void snapshot_done(GObject *source, GAsyncResult *result, gpointer data)
{
    uint32_t id = GPOINTER_TO_UINT(data);
    GError *error = nullptr;
    cairo_surface_t *surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    auto it = engine().views.find(id);
    View *v = it == engine().views.end() ? nullptr : it->second;
    // A new view may have taken the same id, so the widget is compared too.
    if (!v || v->web != WEBKIT_WEB_VIEW(source)) {
        if (surface)
            cairo_surface_destroy(surface);
        g_clear_error(&error);
        return;
    }
    // Cleared before looking at the result; otherwise one failed snapshot would block all later
    // ones.
    v->snapshotBusy = false;
    v->lastSnapshot = g_get_monotonic_time();
    if (!surface) {
        g_clear_error(&error);
    } else {
        /* an image surface of 32-bit premultiplied ARGB; other kinds are
         * drawn into one */
        cairo_surface_t *image = surface;
        if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE
            || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
            int w = v->width, h = v->height;
            image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t *cr = cairo_create(image);
            cairo_set_source_surface(cr, surface, 0, 0);
            // Replaces the target's pixels, alpha included, instead of blending onto them.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        // Pending drawing has to be finished before the bytes are read directly.
        cairo_surface_flush(image);
        int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        int stride = cairo_image_surface_get_stride(image);
        // A copy of its own, since the surface is destroyed below while the pixels are kept for
        // the next comparison.
        std::string pixels((const char *)cairo_image_surface_get_data(image), (size_t)stride * h);
        int x0, y0, x1, y1;
        if (dirty_area(v, pixels, w, h, stride, &x0, &y0, &x1, &y1)) {
            // The whole picture is sent, and the changed box goes with it as position and size: a
            // box of 10, 5, 30, 9 is given as 10, 5, 20, 4.
            Message m = vekweb::make_message(Kind::Snapshot, v->id,
                {Value::integer(w), Value::integer(h), Value::integer(stride), Value::integer(x0), Value::integer(y0),
                    Value::integer(x1 - x0), Value::integer(y1 - y0), Value::binary(pixels), Value::string("")});
            if (vekweb::message_check(m))
                send(std::move(m));
            v->lastPixels = std::move(pixels);
            v->lastWidth = w;
            v->lastHeight = h;
        }
        // Only an image made above is extra; otherwise both names mean the same surface, which
        // must be destroyed once.
        if (image != surface)
            cairo_surface_destroy(image);
        cairo_surface_destroy(surface);
    }
    // Something changed while this snapshot was being taken.
    if (v->snapshotWanted)
        want_snapshot(v);
}

// The wanted flag is cleared before the engine is asked, so a change from here on leads to another
// snapshot. snapshotBusy keeps it to one at a time.
void take_snapshot(View *v)
{
    if (v->closing || v->snapshotBusy)
        return;
    v->snapshotWanted = false;
    v->snapshotBusy = true;
    // Only mode 2 keeps the page's background transparent.
    webkit_web_view_get_snapshot(v->web, WEBKIT_SNAPSHOT_REGION_VISIBLE,
        v->mode == 2 ? WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND : WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        snapshot_done, GUINT_TO_POINTER(v->id));
}

gboolean on_damage(GtkWidget *, GdkEvent *, gpointer data)
{
    want_snapshot((View *)data);
    // FALSE lets the widget's other handlers see the event as well.
    return FALSE;
}

void on_allocate(GtkWidget *, GdkRectangle *, gpointer data)
{
    want_snapshot((View *)data);
}

/* Page events */

void on_load_changed(WebKitWebView *web, WebKitLoadEvent event, gpointer data)
{
    View *v = (View *)data;
    if (event == WEBKIT_LOAD_COMMITTED) {
        // The new page has replaced the old one at this point, so what the bindings hold for the
        // old page's frames is dropped.
        bindings_reset(v);
    } else if (event == WEBKIT_LOAD_STARTED) {
        post(v, Kind::LoadStart);
    } else if (event == WEBKIT_LOAD_FINISHED) {
        // Stays 0 when the main resource has no response to take a status from.
        int status = 0;
        WebKitWebResource *main = webkit_web_view_get_main_resource(web);
        WebKitURIResponse *response = main ? webkit_web_resource_get_response(main) : nullptr;
        if (response)
            status = (int)webkit_uri_response_get_status_code(response);
        post(v, Kind::LoadEnd, {Value::integer(status)});
        want_snapshot(v);
    }
}

void on_uri(GObject *, GParamSpec *, gpointer data)
{
    View *v = (View *)data;
    const char *uri = webkit_web_view_get_uri(v->web);
    if (uri)
        post(v, Kind::Url, {Value::string(uri)});
}

// A page without a title is reported with an empty text, while on_uri sends nothing when there is
// no address.
void on_title(GObject *, GParamSpec *, gpointer data)
{
    View *v = (View *)data;
    const char *title = webkit_web_view_get_title(v->web);
    post(v, Kind::Title, {Value::string(title ? title : "")});
}

void on_loading(GObject *, GParamSpec *, gpointer data)
{
    View *v = (View *)data;
    // The order is loading, can go back, can go forward, each as 0 or 1.
    post(v, Kind::LoadingState,
        {Value::integer(webkit_web_view_is_loading(v->web)), Value::integer(webkit_web_view_can_go_back(v->web)),
            Value::integer(webkit_web_view_can_go_forward(v->web))});
}

/* A new window's page loads in this view. */
GtkWidget *on_create(WebKitWebView *web, WebKitNavigationAction *action, gpointer data)
{
    View *v = (View *)data;
    WebKitURIRequest *request = webkit_navigation_action_get_request(action);
    const char *uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri && *uri) {
        post(v, Kind::NewWindow, {Value::string(uri)});
        webkit_web_view_load_uri(web, uri);
    }
    // Null tells the engine that no new web view is made.
    return nullptr;
}

// Reasons other than the memory limit and an end through the API are reported as a crash.
void on_terminated(WebKitWebView *, WebKitWebProcessTerminationReason reason, gpointer data)
{
    View *v = (View *)data;
    vekweb::EndReason r = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? vekweb::EndReason::OutOfMemory
        : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API                   ? vekweb::EndReason::Killed
                                                                           : vekweb::EndReason::Crashed;
    bindings_reset(v); /* the page's frames went with their process */
    post(v, Kind::ProcessEnded, {Value::integer((int32_t)r)});
}

/* Alerts and confirms wait for vek's answer; other dialogs keep the
 * engine's own handling. */
gboolean on_dialog(WebKitWebView *, WebKitScriptDialog *dialog, gpointer data)
{
    View *v = (View *)data;
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)
        return FALSE;
    Engine &e = engine();
    // Dialog ids are counted for the whole program, not per view.
    int32_t id = e.nextDialog++;
    if (e.nextDialog <= 0)
        e.nextDialog = 1;
    // The reference keeps the dialog open after this handler returns; dialog_answer, or the
    // closing of the view, closes the dialog and drops it.
    e.dialogs[id] = {v->id, webkit_script_dialog_ref(dialog)};
    post(v, Kind::Dialog,
        {Value::integer(id), Value::integer(type == WEBKIT_SCRIPT_DIALOG_ALERT ? 0 : 1),
            Value::string(webkit_script_dialog_get_message(dialog))});
    return TRUE;
}

// An id that is unknown, already answered or ended with its view is ignored. The entry goes first,
// so each dialog is closed once.
void dialog_answer(int32_t id, bool accepted)
{
    Engine &e = engine();
    auto it = e.dialogs.find(id);
    if (it == e.dialogs.end())
        return;
    WebKitScriptDialog *dialog = it->second.second;
    e.dialogs.erase(it);
    // Only a confirm has a result to set, and it must be set before the dialog closes. For an
    // alert, accepted has no meaning.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
}

/* An offscreen page's drop-down is shown by vek, at the element's place;
 * on screen the engine's own menu shows. */
void on_menu_closed(WebKitOptionMenu *menu, gpointer);

// Drops the entry, the close handler and the map's reference. The menu pointer is read out first
// because erasing invalidates the iterator.
void forget_menu(std::map<int32_t, std::pair<uint32_t, WebKitOptionMenu *>>::iterator it)
{
    WebKitOptionMenu *menu = it->second.second;
    engine().menus.erase(it);
    // Matches on both function and data, so the data must be the same 1 that on_option_menu
    // connected with.
    g_signal_handlers_disconnect_by_func(menu, (gpointer)on_menu_closed, GINT_TO_POINTER(1));
    g_object_unref(menu);
}

/* the page closed its drop-down itself: a later answer finds nothing */
void on_menu_closed(WebKitOptionMenu *menu, gpointer)
{
    Engine &e = engine();
    // The signal brings no id, so the entry is found by its menu. The loop has to end after
    // forget_menu, which invalidates the iterator.
    for (auto it = e.menus.begin(); it != e.menus.end(); ++it)
        if (it->second.second == menu) {
            forget_menu(it);
            return;
        }
}

gboolean on_option_menu(WebKitWebView *, WebKitOptionMenu *menu, GdkEvent *, GdkRectangle *area, gpointer data)
{
    View *v = (View *)data;
    // FALSE leaves the menu to the engine.
    if (v->mode == 1)
        return FALSE;
    Value items = Value::list();
    guint n = webkit_option_menu_get_n_items(menu);
    // Entries past the limit are left out. The others keep their index, which menu_answer uses to
    // choose an item.
    for (guint i = 0; i < n && i < vekweb::kMaxMenuItems; i++) {
        WebKitOptionMenuItem *item = webkit_option_menu_get_item(menu, i);
        const char *label = webkit_option_menu_item_get_label(item);
        int32_t flags = (webkit_option_menu_item_is_enabled(item) ? vekweb::OptionEnabled : 0) |
                        (webkit_option_menu_item_is_selected(item) ? vekweb::OptionSelected : 0) |
                        (webkit_option_menu_item_is_group_label(item) ? vekweb::OptionGroupLabel : 0) |
                        (webkit_option_menu_item_is_group_child(item) ? vekweb::OptionGroupChild : 0);
        Value entry = Value::list();
        // A label is cut at 1024 bytes, and a missing one becomes empty.
        entry.append(Value::string(label ? std::string(label).substr(0, 1024) : std::string()));
        entry.append(Value::integer(flags));
        items.append(std::move(entry));
    }
    Engine &e = engine();
    int32_t id = e.nextMenu++;
    if (e.nextMenu <= 0)
        e.nextMenu = 1;
    // The map's own reference, dropped by forget_menu.
    e.menus[id] = {v->id, (WebKitOptionMenu *)g_object_ref(menu)};
    g_signal_connect(menu, "close", G_CALLBACK(on_menu_closed), GINT_TO_POINTER(1));
    post(v, Kind::OptionMenu,
        {Value::integer(id), Value::integer(area->x), Value::integer(area->y), Value::integer(std::max(0, area->width)),
            Value::integer(std::max(0, area->height)), std::move(items)});
    return TRUE;
}

// An unknown id is ignored, as happens when the page closed the menu before vek answered.
void menu_answer(int32_t id, int32_t item)
{
    Engine &e = engine();
    auto it = e.menus.find(id);
    if (it == e.menus.end())
        return;
    // A second reference, because forget_menu drops the one of the map and the menu is still
    // needed below.
    WebKitOptionMenu *menu = (WebKitOptionMenu *)g_object_ref(it->second.second);
    // Before the menu is closed, so that its close signal no longer reaches on_menu_closed.
    forget_menu(it);
    // An index outside the menu, such as -1, closes it without a choice.
    if (item >= 0 && (guint)item < webkit_option_menu_get_n_items(menu))
        webkit_option_menu_activate_item(menu, (guint)item);
    webkit_option_menu_close(menu);
    g_object_unref(menu);
}

gboolean on_focus_in(GtkWidget *, GdkEvent *, gpointer data)
{
    post((View *)data, Kind::GotFocus);
    return FALSE;
}

void on_found(WebKitFindController *, guint count, gpointer data)
{
    // The count is unsigned and the message's integer is signed, so 4294967295 is sent as
    // 2147483647.
    post((View *)data, Kind::FindResult, {Value::integer((int32_t)std::min<guint>(count, INT32_MAX))});
}

void on_not_found(WebKitFindController *, gpointer data)
{
    post((View *)data, Kind::FindResult, {Value::integer(0)});
}

/* Script results */

struct script_call {
    // The id instead of a pointer, since the view can close before its script ends.
    uint32_t view;
    int32_t id;
};

// While the view exists, vek gets one ScriptResult for each run: id, 1, the value and an empty
// text, or id, 0, null and the error's message. The call and the value are released either way.
void script_done(GObject *source, GAsyncResult *result, gpointer data)
{
    script_call *call = (script_call *)data;
    GError *error = nullptr;
    JSCValue *value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (engine().views.count(call->view)) {
        if (value)
            send(vekweb::make_message(Kind::ScriptResult, call->view,
                {Value::integer(call->id), Value::integer(1), js_to_value(value), Value::string("")}));
        else
            send(vekweb::make_message(Kind::ScriptResult, call->view,
                {Value::integer(call->id), Value::integer(0), Value::null(),
                    Value::string(error ? error->message : "script failed")}));
    }
    if (value)
        g_object_unref(value);
    g_clear_error(&error);
    delete call;
}

} // namespace

// Gives the text of a function expression without a closing semicolon, so callers can put it in
// parentheses and call it, or assign it to a variable. plain_copier supplies the inner plain, here
// with a limit of 1048576 values. It stands outside the unnamed namespace because the vek object's
// script and calls use it too.
std::string js_plain_function()
{
    return "function (v) {\n" + plain_copier(kMaxScriptValues) + "  return plain(v);\n}";
}

namespace {

/* The page's script, run in the page's global scope, its result made
 * plain (js_plain_function), so that the engine can hand every result
 * over. */
std::string wrapped_script(const std::string &script)
{
    std::string quoted;
    json_appendtext(quoted, script.c_str());
    // eval called through (0, eval) works in the global scope, so variables and functions the
    // script declares remain for later scripts. Its value is that of the last expression: for 1+1
    // the copier receives 2.
    return "(" + js_plain_function() + ")((0, eval)(" + quoted + "))";
}

/* Offscreen input */

GdkDevice *device(bool keyboard)
{
    GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
    return keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat);
}

// Translates vek's modifier bits into GDK's. Alt is GDK's MOD1, and bits not listed are dropped.
guint state_of(int32_t modifiers)
{
    guint s = 0;
    if (modifiers & vekweb::ModShift)
        s |= GDK_SHIFT_MASK;
    if (modifiers & vekweb::ModControl)
        s |= GDK_CONTROL_MASK;
    if (modifiers & vekweb::ModAlt)
        s |= GDK_MOD1_MASK;
    if (modifiers & vekweb::ModMeta)
        s |= GDK_META_MASK;
    return s;
}

/* Straight to the page's widget: the offscreen window has no server
 * window for the event machinery to query. */
void deliver(View *v, GdkEvent *event, bool keyboard)
{
    // An event made by hand has no device, so the seat's keyboard or pointer is filled in.
    gdk_event_set_device(event, device(keyboard));
    gdk_event_set_source_device(event, device(keyboard));
    gtk_widget_event(GTK_WIDGET(v->web), event);
    // Frees the event together with the window reference and any string in it, so callers must not
    // touch it after deliver.
    gdk_event_free(event);
}

void input_mouse(View *v, const Message &m)
{
    GdkWindow *window = gtk_widget_get_window(GTK_WIDGET(v->web));
    // A widget that is not realized has no window yet, and the input is dropped.
    if (!window)
        return;
    int action = m.i(0), button = m.i(3), clicks = m.i(4);
    double x = m.d(1), y = m.d(2);
    guint state = state_of(m.i(5));
    // Moving and leaving need no button, so they are handled before the button is checked.
    if (action == (int)vekweb::MouseAction::Move || action == (int)vekweb::MouseAction::Leave) {
        GdkEvent *e = gdk_event_new(action == (int)vekweb::MouseAction::Move ? GDK_MOTION_NOTIFY : GDK_LEAVE_NOTIFY);
        if (e->type == GDK_MOTION_NOTIFY) {
            // Freeing the event drops a reference to its window, so it has to be given one of its
            // own. The other events here do the same.
            e->motion.window = (GdkWindow *)g_object_ref(window);
            e->motion.x = x;
            e->motion.y = y;
            e->motion.state = state;
            e->motion.time = GDK_CURRENT_TIME;
        } else {
            e->crossing.window = (GdkWindow *)g_object_ref(window);
            e->crossing.x = x;
            e->crossing.y = y;
            e->crossing.time = GDK_CURRENT_TIME;
        }
        deliver(v, e, false);
        return;
    }
    if (button < 1 || button > 3)
        return;
    // Only a press moves the focus to the page; a release leaves it where it is.
    if (action == (int)vekweb::MouseAction::Down)
        gtk_widget_grab_focus(GTK_WIDGET(v->web));
    // Up is tested first, so the release of a double click is a plain release although clicks is
    // 2.
    GdkEventType type = action == (int)vekweb::MouseAction::Up ? GDK_BUTTON_RELEASE
        : clicks == 2                                          ? GDK_2BUTTON_PRESS
        : clicks >= 3                                          ? GDK_3BUTTON_PRESS
                                                               : GDK_BUTTON_PRESS;
    /* a double click is a press, then the double press, as from a server */
    if (type == GDK_2BUTTON_PRESS || type == GDK_3BUTTON_PRESS) {
        GdkEvent *first = gdk_event_new(GDK_BUTTON_PRESS);
        first->button.window = (GdkWindow *)g_object_ref(window);
        first->button.x = x;
        first->button.y = y;
        first->button.button = (guint)button;
        first->button.state = state;
        deliver(v, first, false);
    }
    GdkEvent *e = gdk_event_new(type);
    e->button.window = (GdkWindow *)g_object_ref(window);
    e->button.x = x;
    e->button.y = y;
    e->button.button = (guint)button;
    e->button.state = state;
    e->button.time = GDK_CURRENT_TIME;
    deliver(v, e, false);
}

void input_wheel(View *v, const Message &m)
{
    GdkWindow *window = gtk_widget_get_window(GTK_WIDGET(v->web));
    if (!window)
        return;
    GdkEvent *e = gdk_event_new(GDK_SCROLL);
    e->scroll.window = (GdkWindow *)g_object_ref(window);
    e->scroll.x = m.d(0);
    e->scroll.y = m.d(1);
    // Smooth scrolling carries the amounts in delta_x and delta_y, so fractions of a step are
    // kept.
    e->scroll.direction = GDK_SCROLL_SMOOTH;
    e->scroll.delta_x = m.d(2);
    e->scroll.delta_y = m.d(3);
    e->scroll.state = state_of(m.i(4));
    e->scroll.time = GDK_CURRENT_TIME;
    deliver(v, e, false);
}

void input_key(View *v, const Message &m)
{
    // Key events carry the toplevel's window, where mouse and wheel events carry the page
    // widget's, but deliver hands them to the page widget all the same.
    GdkWindow *window = gtk_widget_get_window(v->toplevel);
    if (!window)
        return;
    GdkEvent *e = gdk_event_new(m.i(0) ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    e->key.window = (GdkWindow *)g_object_ref(window);
    e->key.keyval = (guint)m.i(1);
    e->key.hardware_keycode = (guint16)m.i(2);
    e->key.state = state_of(m.i(3));
    e->key.time = GDK_CURRENT_TIME;
    const std::string &text = m.s(4);
    // A copy, because freeing the event also frees this string.
    e->key.string = g_strdup(text.c_str());
    e->key.length = (gint)text.size();
    deliver(v, e, true);
}

// An embedded view only takes the focus when asked; losing it is left to the window system. An
// offscreen view is told of both changes by an event made here.
void set_focus(View *v, bool focused)
{
    if (v->mode == 1) {
        if (focused)
            gtk_widget_grab_focus(GTK_WIDGET(v->web));
        return;
    }
    GdkWindow *window = gtk_widget_get_window(v->toplevel);
    if (!window)
        return;
    GdkEvent *e = gdk_event_new(GDK_FOCUS_CHANGE);
    e->focus_change.window = (GdkWindow *)g_object_ref(window);
    e->focus_change.send_event = TRUE;
    e->focus_change.in = focused;
    // The page widget becomes the toplevel's focus widget before it is told that it has the focus.
    if (focused)
        gtk_widget_grab_focus(GTK_WIDGET(v->web));
    /* to the page itself: the offscreen toplevel's own focus handling
     * would reach for a server window it does not have */
    gtk_widget_send_focus_change(GTK_WIDGET(v->web), e);
    // Sent without deliver, so it is freed here.
    gdk_event_free(e);
}

/* Sizes stay inside what a snapshot frame can carry. */
int clamp_size(int n)
{
    // 0 becomes 1 and 9000 becomes 4000.
    return std::min(std::max(n, 1), kMaxSide);
}

// Asking for the attributes of a window that is gone raises an X error, which would end the
// program without the trap. Both the popped error and the call's own result must be good.
bool window_exists(Window xid)
{
    GdkDisplay *display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes;
    Status got = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), xid, &attributes);
    return gdk_x11_display_error_trap_pop(display) == 0 && got;
}

// The clamped size is stored as well as applied, because snapshot_done uses it when it has to draw
// into an image of its own.
void resize(View *v, int w, int h)
{
    v->width = clamp_size(w);
    v->height = clamp_size(h);
    gtk_widget_set_size_request(GTK_WIDGET(v->web), v->width, v->height);
    gtk_window_set_default_size(GTK_WINDOW(v->toplevel), v->width, v->height);
    gtk_window_resize(GTK_WINDOW(v->toplevel), v->width, v->height);
    gtk_widget_queue_resize(v->toplevel);
}

const char *editing_command(int32_t command)
{
    switch ((vekweb::EditCommand)command) {
    case vekweb::EditCommand::Cut:
        return WEBKIT_EDITING_COMMAND_CUT;
    case vekweb::EditCommand::Copy:
        return WEBKIT_EDITING_COMMAND_COPY;
    case vekweb::EditCommand::Paste:
        return WEBKIT_EDITING_COMMAND_PASTE;
    case vekweb::EditCommand::Delete:
        return "Delete";
    case vekweb::EditCommand::Undo:
        return WEBKIT_EDITING_COMMAND_UNDO;
    case vekweb::EditCommand::Redo:
        return WEBKIT_EDITING_COMMAND_REDO;
    case vekweb::EditCommand::SelectAll:
        return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    }
    // A number that is no known command gives null, and view_message then does nothing.
    return nullptr;
}

} // namespace

void ignore_x_errors()
{
    /* for the whole run: a window of vek's that goes while a page is in it
     * must not end the program */
    gdk_x11_display_error_trap_push(gdk_display_get_default());
}

// Null when no open view has this widget, for instance after forget has removed it.
View *view_of(WebKitWebView *web)
{
    for (auto &v : engine().views)
        if (v.second->web == web)
            return v.second;
    return nullptr;
}

void view_create(const Message &m)
{
    Engine &e = engine();
    // View 0 is not allowed, and an id can be used again only after its view was closed. A refusal
    // is written to the log and no ViewCreated follows.
    if (e.views.count(m.view) || m.view == 0) {
        send_log(1, "view " + std::to_string(m.view) + " cannot be made again");
        return;
    }
    int mode = m.i(0);
    // An unknown mode is treated as embedding, so it needs a window id too.
    if (mode < 0 || mode > 2)
        mode = 1;
    // Window ids come as a double, which holds every 32-bit value exactly. The range is checked
    // before the cast, since converting a value that does not fit is undefined.
    double xid = m.d(1);
    if (mode == 1 && (xid < 1 || xid > 4294967295.0)) {
        send_log(1, "view " + std::to_string(m.view) + ": no window to embed into");
        return;
    }
    if (mode == 1 && !window_exists((Window)(unsigned long)xid)) {
        send_log(1, "view " + std::to_string(m.view) + ": the window to embed into does not exist");
        return;
    }
    View *v = new View;
    v->id = m.view;
    v->mode = mode;
    v->width = clamp_size(m.i(2));
    v->height = clamp_size(m.i(3));
    v->web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context(), "settings", e.settings, nullptr));
    if (mode == 2) {
        // With zero alpha, whatever the page does not paint stays transparent in the snapshots.
        GdkRGBA clear = {0, 0, 0, 0};
        webkit_web_view_set_background_color(v->web, &clear);
    }
    if (mode == 1)
        v->toplevel = gtk_plug_new((Window)(unsigned long)xid);
    else
        v->toplevel = gtk_offscreen_window_new();
    gtk_widget_set_size_request(GTK_WIDGET(v->web), v->width, v->height);
    gtk_window_set_default_size(GTK_WINDOW(v->toplevel), v->width, v->height);
    // The container takes over the new widget, so destroying the toplevel destroys the page with
    // it.
    gtk_container_add(GTK_CONTAINER(v->toplevel), GTK_WIDGET(v->web));
    // In the map before anything is connected or loaded, since callbacks that finish later look
    // the view up there.
    e.views[v->id] = v;
    // The scripts and handlers must be in place before the first page starts loading at the end of
    // this function.
    vekext_install(v);
    bindings_install(v);

    // Each handler gets the bare View pointer as its data, and forget disconnects by that pointer.
    // A handler on a further object has to be disconnected there too.
    g_signal_connect(v->web, "load-changed", G_CALLBACK(on_load_changed), v);
    g_signal_connect(v->web, "notify::uri", G_CALLBACK(on_uri), v);
    g_signal_connect(v->web, "notify::title", G_CALLBACK(on_title), v);
    g_signal_connect(v->web, "notify::is-loading", G_CALLBACK(on_loading), v);
    g_signal_connect(v->web, "create", G_CALLBACK(on_create), v);
    g_signal_connect(v->web, "web-process-terminated", G_CALLBACK(on_terminated), v);
    g_signal_connect(v->web, "script-dialog", G_CALLBACK(on_dialog), v);
    g_signal_connect(v->web, "show-option-menu", G_CALLBACK(on_option_menu), v);
    g_signal_connect(v->web, "focus-in-event", G_CALLBACK(on_focus_in), v);
    g_signal_connect(v->toplevel, "destroy", G_CALLBACK(on_toplevel_destroy), v);
    WebKitFindController *find = webkit_web_view_get_find_controller(v->web);
    g_signal_connect(find, "found-text", G_CALLBACK(on_found), v);
    g_signal_connect(find, "failed-to-find-text", G_CALLBACK(on_not_found), v);
    // Damage and size changes are what lead to snapshots, so only offscreen views need them.
    if (mode != 1) {
        g_signal_connect(v->toplevel, "damage-event", G_CALLBACK(on_damage), v);
        g_signal_connect(v->web, "size-allocate", G_CALLBACK(on_allocate), v);
    }
    gtk_widget_show_all(v->toplevel);
    // Posted before the first load, so vek hears of the view before any load event of that
    // address.
    post(v, Kind::ViewCreated);
    if (!m.s(4).empty())
        webkit_web_view_load_uri(v->web, m.s(4).c_str());
}

// Carries out a message for an existing view. After CloseView v is deleted, so nothing behind the
// switch may use it.
void view_message(View *v, const Message &m)
{
    switch (m.kind) {
    case Kind::LoadUrl:
        webkit_web_view_load_uri(v->web, m.s(0).c_str());
        break;
    case Kind::Navigate:
        switch ((vekweb::NavigateWhat)m.i(0)) {
        case vekweb::NavigateWhat::Back:
            webkit_web_view_go_back(v->web);
            break;
        case vekweb::NavigateWhat::Forward:
            webkit_web_view_go_forward(v->web);
            break;
        case vekweb::NavigateWhat::Reload:
            webkit_web_view_reload(v->web);
            break;
        case vekweb::NavigateWhat::Stop:
            webkit_web_view_stop_loading(v->web);
            break;
        }
        break;
    case Kind::ExecuteScript:
    {
        std::string script = wrapped_script(m.s(1));
        // script_done frees the call.
        webkit_web_view_evaluate_javascript(v->web, script.c_str(), (gssize)script.size(), nullptr, nullptr, nullptr,
            script_done, new script_call{v->id, m.i(0)});
    }
        break;
    case Kind::Find: {
        WebKitFindController *find = webkit_web_view_get_find_controller(v->web);
        const std::string &text = m.s(0);
        const char *current = webkit_find_controller_get_search_text(find);
        bool forward = m.i(1) != 0, next = m.i(3) != 0;
        // Stepping on works only if the running search has the same text. With next set but other
        // text, a new search begins.
        if (next && current && text == current) {
            if (forward)
                webkit_find_controller_search_next(find);
            else
                webkit_find_controller_search_previous(find);
        } else if (text.empty()) {
            // An empty text ends the search instead of looking for nothing.
            webkit_find_controller_search_finish(find);
        } else {
            // Case is ignored unless the third value is set, and the search goes round at the end
            // of the page.
            guint options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
            if (!m.i(2))
                options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
            if (!forward)
                options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
            webkit_find_controller_search(find, text.c_str(), options, G_MAXUINT);
        }
        break;
    }
    case Kind::StopFind:
        webkit_find_controller_search_finish(webkit_web_view_get_find_controller(v->web));
        break;
    case Kind::Edit:
        if (const char *command = editing_command(m.i(0)))
            webkit_web_view_execute_editing_command(v->web, command);
        break;
    case Kind::Mouse:
        // An embedded view gets its mouse, wheel and keys from the window system, so messages for
        // them are ignored.
        if (v->mode != 1)
            input_mouse(v, m);
        break;
    case Kind::Wheel:
        if (v->mode != 1)
            input_wheel(v, m);
        break;
    case Kind::Key:
        if (v->mode != 1)
            input_key(v, m);
        break;
    case Kind::Resize:
        resize(v, m.i(0), m.i(1));
        break;
    case Kind::DialogAnswer:
        // Found by the dialog's id alone; v plays no part.
        dialog_answer(m.i(0), m.i(1) != 0);
        break;
    case Kind::OptionMenuAnswer:
        menu_answer(m.i(0), m.i(1));
        break;
    case Kind::Focus:
        set_focus(v, m.i(0) != 0);
        break;
    case Kind::CloseView:
        view_close(v);
        break;
    case Kind::PageMessage:
        vekext_message(v, m);
        break;
    case Kind::ToPage:
        bindings_to_page(v, m);
        break;
    default:
        send_log(2, std::string("message ") + vekweb::kind_name(m.kind) + " is not for the engine");
        break;
    }
}

namespace {

/* Forgets a view: its pending requests and dialogs end, vek is told. */
void forget(View *v, bool destroy)
{
    Engine &e = engine();
    // From here on no snapshot is asked for and requests from the page are refused.
    v->closing = true;
    // Scripts and snapshots still running look the view up by id when they finish, and must no
    // longer find it.
    e.views.erase(v->id);
    // The timer's data is v, which is deleted below.
    if (v->snapshotTimer)
        g_source_remove(v->snapshotTimer);
    scheme_forget_view(v->web);
    vekext_forget(v);
    bindings_forget_view(v);
    for (auto it = e.dialogs.begin(); it != e.dialogs.end();) {
        if (it->second.first != v->id) {
            ++it;
            continue;
        }
        WebKitScriptDialog *d = it->second.second;
        // Out of the map before it is closed, so a later answer from vek finds nothing.
        it = e.dialogs.erase(it);
        webkit_script_dialog_close(d);
        webkit_script_dialog_unref(d);
    }
    for (auto it = e.menus.begin(); it != e.menus.end();) {
        // Stepped on first, as forget_menu erases the entry.
        auto here = it++;
        if (here->second.first == v->id)
            forget_menu(here);
    }
    g_signal_handlers_disconnect_by_data(v->web, v);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(v->web), v);
    // Must come before the destroy below, whose signal would otherwise call on_toplevel_destroy
    // and forget the view a second time.
    g_signal_handlers_disconnect_by_data(v->toplevel, v);
    // Skipped when the toplevel is already being destroyed, which is what brought us here from
    // on_toplevel_destroy.
    if (destroy)
        gtk_widget_destroy(v->toplevel);
    // Needs v->id, so it comes before the delete.
    post(v, Kind::ViewClosed);
    delete v;
}

/* The plug goes with the window it was in. */
void on_toplevel_destroy(GtkWidget *, gpointer data)
{
    forget((View *)data, false);
}

} // namespace

// Deletes v; the caller must not use it afterwards.
void view_close(View *v)
{
    forget(v, true);
}

} // namespace vekhelper
