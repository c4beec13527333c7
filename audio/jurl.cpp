/* jurl: one HTTP request at a time, described by a dictionary, through
 * JUCE's URL streams (libcurl). With a receiver the request runs on a
 * thread "url" and the answer (body, response headers, status) reaches the
 * receiver on the main thread; without one it runs on the caller's thread
 * and hands back the body.
 *
 * The worker holds the receiver only while it lives: a deletion watcher
 * (which needs no registration of the receiver) and the attach protocol's
 * "free" notice (for a registered receiver) make the worker forget it, so
 * an answer that arrives after the receiver went is dropped. The jurl
 * never frees itself: its creator does, and freeing it stops its thread
 * first. */
#include "audio/audioservices.h"

#include "kernel/vek.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstring>

namespace {

struct t_jurl;

struct HTTPResponseMessage : juce::Message {
    juce::MemoryBlock body;
    juce::StringPairArray headers{false};
    int status = 0;
    bool toolong = false;
};

/* The longest answer kept in memory, in MB: the "httpanswermax" preference
 * of the vek object, 64 when it is not set. An endless body would
 * otherwise be read until memory ran out. */
constexpr t_atom_long kAnswerMaxDefault = 64;

t_atom_long answer_max_mb()
{
    object *vek = (object *)gensym("vek")->thing;
    t_atom_long mb = vek && object_valid(vek) ? object_attr_getlong(vek, gensym("httpanswermax")) : 0;
    return mb > 0 ? mb : kAnswerMaxDefault;
}

/* Reads what is left of the stream into out, at most limit bytes; false
 * when the body is longer (out is then emptied), or stop asked to stop. */
bool read_bounded(juce::InputStream &in, juce::MemoryBlock &out, size_t limit, const juce::Thread *stop)
{
    char buf[65536];
    for (;;) {
        if (stop && stop->threadShouldExit())
            return true;
        const int n = in.read(buf, (int)sizeof buf);
        if (n <= 0)
            return true;
        if (out.getSize() + (size_t)n > limit) {
            out.reset();
            return false;
        }
        out.append(buf, (size_t)n);
    }
}

void too_long(const juce::URL &url, t_atom_long mb)
{
    error("%s: the answer is longer than %lld MB (the httpanswermax preference): nothing kept",
          url.toString(true).toRawUTF8(), (long long)mb);
}

class ConnectionWorker : public juce::Thread, public juce::MessageListener {
public:
    ConnectionWorker(t_jurl *owner, const juce::URL &u, bool post, const juce::String &type, int ms, object *to,
                     const char *sel)
        : juce::Thread("url"), url(u), usePost(post), contentType(type), timeout(ms), answerMax(answer_max_mb()),
          jurl(owner), receiver(to), method(sel ? sel : "")
    {
        if (receiver) {
            watcher = objectdeletionwatcher_new(receiver);
            attached = object_attach_byptr_register(jurl, receiver, gensym("nobox")) == 0;
        }
    }
    ~ConnectionWorker() override
    {
        stopThread(5000);
        if (receiver && attached && !gone())
            object_detach_byptr(jurl, receiver);
        if (watcher)
            object_free(watcher);
    }
    bool gone() const { return !watcher || objectdeletionwatcher_wasobjectdeleted(watcher); }
    void run() override;
    void handleMessage(const juce::Message &m) override;

    juce::URL url;
    bool usePost;
    juce::String contentType;
    int timeout;
    t_atom_long answerMax; /* MB, read on the main thread */
    t_jurl *jurl;
    object *receiver;
    juce::String method;
    object *watcher = nullptr;
    bool attached = false;
};

struct t_jurl {
    object ob;
    ConnectionWorker *worker;
    void *unused[3];
};

vekclass *s_class = nullptr;

juce::URL::InputStreamOptions options(bool post, const juce::String &type, int timeout)
{
    juce::String headers = type.isEmpty() ? juce::String() : "Content-Type: " + type + "\r\n";
    return juce::URL::InputStreamOptions(post ? juce::URL::ParameterHandling::inPostData
                                              : juce::URL::ParameterHandling::inAddress)
        .withExtraHeaders(headers)
        .withConnectionTimeoutMs(timeout)
        .withNumRedirectsToFollow(5);
}

void ConnectionWorker::run()
{
    auto *answer = new HTTPResponseMessage();
    int status = 0;
    auto stream = url.createInputStream(options(usePost, contentType, timeout)
                                            .withResponseHeaders(&answer->headers)
                                            .withStatusCode(&status));
    if (stream)
        answer->toolong = !read_bounded(*stream, answer->body, (size_t)answerMax << 20, this);
    answer->status = status;
    postMessage(answer);
}

void ConnectionWorker::handleMessage(const juce::Message &m)
{
    const auto &answer = static_cast<const HTTPResponseMessage &>(m);
    if (!receiver || gone())
        return; /* the receiver went while the request ran */
    if (answer.toolong) {
        too_long(url, answerMax); /* a cut body is no answer */
        return;
    }
    _hashtab *headers = hashtab_new(0);
    const juce::StringArray &keys = answer.headers.getAllKeys(), &values = answer.headers.getAllValues();
    for (int i = 0; i < keys.size(); i++)
        hashtab_storesym(headers, gensym(keys[i].toRawUTF8()), gensym(values[i].toRawUTF8()));
    juce::String text = juce::String::fromUTF8((const char *)answer.body.getData(), (int)answer.body.getSize());
    symbol *sel = gensym(method.isEmpty() ? "response" : method.toRawUTF8());
    object_method(receiver, sel, jurl, (void *)text.toRawUTF8(), headers, (void *)(t_ptr_int)answer.status);
    hashtab_chuck(headers);
}

void jurl_dictionary(t_jurl *x, _dictionary *d, char **out)
{
    if (out)
        *out = nullptr;
    if (x->worker && x->worker->isThreadRunning()) {
        error("url is busy");
        return;
    }
    symbol *address = nullptr;
    if (!d || dictionary_getsym(d, gensym("url"), &address) != 0 || !address || !*address->name) {
        object_error((object *)x, "dictionary: no url");
        return;
    }
    juce::URL url(juce::String::fromUTF8(address->name));
    object *params = nullptr;
    if (dictionary_getdictionary(d, gensym("params"), &params) == 0 && params) {
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys((_dictionary *)params, &n, &keys);
        for (long i = 0; i < n; i++) {
            atom a;
            long size = 0;
            char *text = nullptr;
            if (dictionary_getatom((_dictionary *)params, keys[i], &a) == 0 &&
                atom_gettext(1, &a, &size, &text, 2) == 0 && text)
                url = url.withParameter(juce::String::fromUTF8(keys[i]->name), juce::String::fromUTF8(text));
            if (text)
                sysmem_freeptr(text);
        }
        if (keys)
            sysmem_freeptr(keys);
    }
    const char *postdata = nullptr, *type = nullptr;
    bool post = dictionary_getstring(d, gensym("postdata"), &postdata) == 0 && postdata;
    juce::String contentType;
    if (post) {
        dictionary_getstring(d, gensym("postdatamimetype"), &type);
        contentType = type && *type ? juce::String::fromUTF8(type) : juce::String("application/json");
        url = url.withPOSTData(juce::String::fromUTF8(postdata));
    }
    t_atom_long timeout = 0;
    dictionary_getlong(d, gensym("timeout"), &timeout);
    object *receiver = nullptr;
    dictionary_getobject(d, gensym("receiver"), &receiver);
    if (receiver) {
        const char *sel = nullptr;
        if (dictionary_getstring(d, gensym("receiver_method"), &sel) != 0)
            sel = nullptr;
        delete x->worker;
        x->worker = new ConnectionWorker(x, url, post, contentType, (int)timeout, receiver, sel);
        x->worker->startThread();
        return;
    }
    if (!out)
        return;
    auto stream = url.createInputStream(options(post, contentType, (int)timeout));
    juce::MemoryBlock data;
    const t_atom_long mb = answer_max_mb();
    if (stream && !read_bounded(*stream, data, (size_t)mb << 20, nullptr)) {
        too_long(url, mb);
        return;
    }
    juce::String body = juce::String::createStringFromData(data.getData(), (int)data.getSize());
    if (body.isEmpty())
        return;
    size_t n = std::strlen(body.toRawUTF8());
    *out = (char *)sysmem_newptr((long)n + 1);
    if (*out)
        std::memcpy(*out, body.toRawUTF8(), n + 1);
}

void jurl_notify(t_jurl *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == gensym("free") && x->worker && sender == x->worker->receiver)
        x->worker->receiver = nullptr;
}

void *jurl_new()
{
    t_jurl *x = (t_jurl *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->worker = nullptr;
    object_register(gensym("nobox"), symbol_unique(), x);
    return x;
}

void jurl_free(t_jurl *x)
{
    delete x->worker;
    x->worker = nullptr;
}

} // namespace

void jurl_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("jurl", (method)jurl_new, (method)jurl_free, sizeof(t_jurl), nullptr, 0, 0);
    class_addmethod(c, (method)jurl_dictionary, "dictionary", ATOM_CANT, 0);
    class_addmethod(c, (method)jurl_notify, "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}
