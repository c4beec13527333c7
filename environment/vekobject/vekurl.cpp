/* "vekurl": one download at a time, described by a request dictionary
 * ("http_method", "url", "filename_out", "overwrite_output_file"), run on a
 * thread through JUCE's URL streams (libcurl, opened at the first download;
 * certificates checked). The body goes to the output file; the completion
 * is called on the main thread with a response dictionary ("status",
 * "body": the output file, "content_length_download": the bytes written).
 * Only https addresses are fetched, and only where libcurl is installed:
 * anything else is answered with status 0.
 *
 * "openprojecturl" builds the address from its atoms, downloads the
 * archive into the temporary folder and, when the user agrees, unpacks
 * and opens it through the project unpacker the environment installs. */
#include "environment/vekobject/vekobj_private.h"
#include "environment/questions.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictsyntax.h"
#include "kernel/files/path.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <dlfcn.h>

// Passed to set_dictionary as a bare pointer, so a completion has to match this signature exactly.
// The response is freed as soon as it returns: a completion copies what it needs and keeps no
// pointer to the dictionary.
typedef void (*vekurl_completion)(object *owner, _dictionary *response, symbol *filename);

namespace {

struct t_vekurl;

// Holds its own copies of the address and file path, so the request dictionary may go while the
// thread runs. The worker writes only status and written, and vekurl_finish reads them once the
// thread has ended, so neither needs a lock.
struct Download : juce::Thread {
    Download(t_vekurl *o, std::string a, std::string f, bool over)
        : juce::Thread("vekurl"), owner(o), address(std::move(a)), file(std::move(f)), overwrite(over)
    {
    }
    // run uses the strings, and its stream writes into status, so the thread is stopped before the
    // members are destroyed.
    ~Download() override { stopThread(10000); }
    void run() override;

    t_vekurl *owner;
    std::string address, file;
    bool overwrite;
    // Stays 0 when run gives up before any request is made.
    int status = 0;
    // Nonzero only when the complete body stands under its final name.
    long long written = 0;
};

struct t_vekurl {
    object ob;
    // Owned; non-null from set_dictionary until vekurl_finish, which makes it the busy mark as
    // well.
    Download *job;
    vekurl_completion done;
    symbol *name;
};

vekclass *s_vekurl_class = nullptr;

/* The toolkit opens libcurl at its first web stream, by the names tried
 * here, and would fail without it: then nothing is fetched. The library
 * stays loaded, as the toolkit keeps it. */
bool curl_loadable()
{
    // Evaluated once, so a failed search is remembered too and not repeated for later downloads.
    static const bool loadable = [] {
        for (const char *name : {"libcurl.so", "libcurl.so.4", "libcurl.so.3"})
            if (dlopen(name, RTLD_NOW | RTLD_LOCAL))
                return true;
        return false;
    }();
    return loadable;
}

void Download::run()
{
    juce::URL url(juce::String::fromUTF8(address.c_str()));
    juce::File out(juce::String::fromUTF8(file.c_str()));
    // The libcurl test comes last, so a refused address or an existing file never causes the
    // library to be loaded. All three refusals leave status and written at 0.
    if (!url.getScheme().equalsIgnoreCase("https") || (!overwrite && out.exists()) || !curl_loadable())
        return;
    // The status code goes straight into the member, so an HTTP error still reaches the completion
    // when no body is saved.
    auto stream = url.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                            .withConnectionTimeoutMs(30000)
                                            .withNumRedirectsToFollow(5)
                                            .withStatusCode(&status));
    if (!stream)
        return;
    // The body first goes to a temporary file beside the target, so a broken download never
    // replaces an existing file. The temporary is deleted when this object goes out of scope.
    juce::TemporaryFile temp(out);
    bool complete = false;
    if (auto os = temp.getFile().createOutputStream()) {
        // -1 reads until the stream ends.
        written = os->writeFromInputStream(*stream, -1);
        // Flushed before the status is read, so that an error in writing the last buffered bytes
        // counts as well. The output stream closes at the end of this block, before the temporary
        // file is moved.
        os->flush();
        complete = os->getStatus().wasOk() && written >= 0 && !threadShouldExit() && stream->isExhausted();
    }
    // With written back at 0, project_downloaded opens nothing, even if the server answered 200.
    if (!complete || !temp.overwriteTargetFileWithTemporary())
        written = 0;
}

void vekurl_finish(t_vekurl *x, symbol *, long, atom *)
{
    if (!x->job)
        return;
    // The job is taken out of x before the completion runs, so the completion can already start
    // the next download on the same object.
    std::unique_ptr<Download> job(x->job);
    x->job = nullptr;
    // Waits without a time limit; the results below are read only after the thread is over. From
    // vekurl_poll the thread has already ended, so this doesn't hold up the main thread.
    job->stopThread(-1);
    _dictionary *response = dictionary_new();
    dictionary_appendlong(response, VEK_SYM("status"), job->status);
    dictionary_appendsym(response, VEK_SYM("body"), gensym(job->file.c_str()));
    dictionary_appendlong(response, VEK_SYM("content_length_download"), (t_atom_long)job->written);
    if (x->done)
        x->done((object *)x, response, x->name);
    object_free(response);
}

/* Polls for the end of the download from the main thread. */
void vekurl_poll(t_vekurl *x, symbol *, long, atom *)
{
    if (!x->job)
        return;
    // Started by set_dictionary, the poll queues itself again 20 ms later for as long as the
    // thread runs. The completion therefore comes slightly after the real end of the download.
    if (x->job->isThreadRunning())
        schedule_defer(x, (method)vekurl_poll, 20, nullptr, 0, nullptr);
    else
        vekurl_finish(x, nullptr, 0, nullptr);
}

void vekurl_set_dictionary(t_vekurl *x, _dictionary *d, vekurl_completion done, symbol *name)
{
    symbol *address = nullptr, *file = nullptr;
    // A second request is refused and leaves the running one and its completion as they were.
    if (x->job) {
        object_error((object *)x, "a download is under way");
        return;
    }
    if (!d || dictionary_getsym(d, VEK_SYM("url"), &address) != VEK_ERR_NONE || !address ||
        dictionary_getsym(d, VEK_SYM("filename_out"), &file) != VEK_ERR_NONE || !file) {
        object_error((object *)x, "set_dictionary: needs url and filename_out");
        return;
    }
    // Stays 0 if the key is missing: an existing file is then left alone and the download refused.
    t_atom_long overwrite = 0;
    dictionary_getlong(d, VEK_SYM("overwrite_output_file"), &overwrite);
    x->done = done;
    x->name = name;
    x->job = new Download(x, address->name, file->name, overwrite != 0);
    x->job->startThread();
    vekurl_poll(x, nullptr, 0, nullptr);
}

void *vekurl_new(symbol *, long, atom *)
{
    t_vekurl *x = (t_vekurl *)object_alloc(s_vekurl_class);
    if (x) {
        x->job = nullptr;
        x->done = nullptr;
        x->name = nullptr;
    }
    return x;
}

// Deleting a running job stops its thread, and the completion isn't called.
void vekurl_free(t_vekurl *x) { delete x->job; }

/* ---- openprojecturl ---- */

object *s_vekurl = nullptr;
// Null until vek_setprojectunpacker is called; until then an agreed archive stays in the temporary
// folder.
object *(*s_unpack)(const char *archive, short folder) = nullptr;

void project_downloaded(object *, _dictionary *response, symbol *filename)
{
    t_atom_long status = 0, length = 0;
    symbol *body = nullptr;
    if (dictionary_getlong(response, VEK_SYM("status"), &status) != VEK_ERR_NONE ||
        dictionary_getsym(response, VEK_SYM("body"), &body) != VEK_ERR_NONE)
        return;
    // Status 0 ends here too, so a refused address or a missing libcurl is reported in the same
    // way as a server error.
    if (status != 200 && status != 304) {
        error("url: status reponse %ld", (long)status);
        return;
    }
    dictionary_getlong(response, VEK_SYM("content_length_download"), &length);
    if (!length || !filename)
        return;
    VekQuestion q;
    q.message = std::string("Open the project \"") + filename->name + "\" you downloaded?";
    q.informative = "A project can hold code that runs when it opens.";
    q.setButton(1, "Open");
    q.setButton(2, "Cancel");
    // Escape counts as Cancel, so only an explicit Open goes on to unpack.
    q.escapeButton = 2;
    if (vek_question_ask(q).button != 1)
        return;
    if (s_unpack)
        s_unpack(filename->name, path_tempfolder());
}

void vek_openurl(const char *url, const char *filename)
{
    // One downloader is made at the first use and kept, so a second openprojecturl during a
    // download is turned down by set_dictionary.
    if (!s_vekurl)
        s_vekurl = (object *)object_new_typed(VEK_SYM("box"), VEK_SYM("vekurl"), 0, nullptr);
    char folder[VEK_PATH_MAX];
    if (!s_vekurl || path_toabsolutesystempath(path_tempfolder(), "", folder) != 0)
        return;
    std::string out = std::string(folder) + "/" + filename;
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("http_method"), VEK_SYM("get"));
    dictionary_appendsym(d, VEK_SYM("url"), gensym(url));
    dictionary_appendsym(d, VEK_SYM("filename_out"), gensym(out.c_str()));
    dictionary_appendlong(d, VEK_SYM("overwrite_output_file"), 1);
    // The callee copies the strings and keeps only symbols, which is why d can be freed right
    // after the call.
    object_method(s_vekurl, VEK_SYM("set_dictionary"), d, (void *)project_downloaded, gensym(filename));
    object_free(d);
}

// Returns an empty string when the atom can't be turned into text; the buffer from atom_gettext is
// freed here.
std::string atom_text(const atom *a)
{
    long size = 0;
    char *text = nullptr;
    std::string s;
    if (atom_gettext(1, (atom *)a, &size, &text, 2) == VEK_ERR_NONE && text)
        s = text;
    sysmem_freeptr(text);
    return s;
}

void m_openprojecturl(t_vekobj *, symbol *, long argc, atom *argv)
{
    std::string url = argc > 0 ? atom_text(argv) : std::string();
    if (url.find("http") == std::string::npos) {
        error("openprojecturl: malformed URL");
        return;
    }
    if (url.compare(0, 8, "https://") != 0) {
        error("openprojecturl: only https addresses are opened");
        return;
    }
    std::string name;
    size_t slash = url.rfind('/');
    // In an address with only a host the last slash is at index 7, so 8 or more means it has a
    // path, whose last part is the name. Otherwise the further atoms are joined on: files and
    // demo.vekzip add /files/demo.vekzip, and demo.vekzip becomes the name.
    if (slash != std::string::npos && slash >= 8)
        name = url.substr(slash + 1);
    else
        for (long i = 1; i < argc; i++) {
            std::string part = atom_text(argv + i);
            url += "/" + part;
            if (part.find(".vekzip") != std::string::npos)
                name = part;
        }
    // The name is appended to the temporary folder's path, so a slash or a dot name could lead out
    // of it. An address ending in a slash gives an empty name and is refused as well.
    if (url.size() > 2047 || name.size() > 511 || name.empty() || name.find('/') != std::string::npos ||
        name == "." || name == "..") {
        error("openprojecturl: malformed URL");
        return;
    }
    vek_openurl(url.c_str(), name.c_str());
}

} // namespace

void vekurl_initclass(void)
{
    if (s_vekurl_class)
        return;
    vekclass *c = class_new("vekurl", (method)vekurl_new, (method)vekurl_free, sizeof(t_vekurl), nullptr,
                            ATOM_GIMME, 0);
    // ATOM_CANT, since the arguments are raw pointers that a message made of atoms can't carry.
    class_addmethod(c, (method)vekurl_set_dictionary, "set_dictionary", ATOM_CANT, 0);
    class_register(VEK_SYM("box"), c);
    s_vekurl_class = c;
}

void vek_setprojectunpacker(object *(*unpack)(const char *archive, short folder)) { s_unpack = unpack; }

void vekobj_register_openprojecturl(vekclass *c)
{
    class_addmethod(c, (method)on_main_thread<m_openprojecturl>, "openprojecturl", ATOM_GIMME, 0);
}
