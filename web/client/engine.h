/* The web engine in vek: the program `Vek Helper` beside vek, started once
 * with the engine's settings (its data folder "CEF 114" in the preferences
 * folder, the proxy of "proxyurl.pref", the remote debugging port) and
 * spoken to over a pipe pair; every message it sends is checked. A helper
 * that ends (killed, crashed) is reported once and started again by the
 * next page. Main thread only. */
#ifndef VEK_WEB_CLIENT_ENGINE_H
#define VEK_WEB_CLIENT_ENGINE_H
#include "kernel/vek.h"
#include "web/protocol/protocol.h"

#include <functional>
#include <string>

class VekCefClient;

VEK_BEGIN_C
/* 1 when `Vek Helper` lies beside vek and can be run. */
VEK_API char vek_cef_isavailable(void);
/* Starts the engine once: 0, or -1 when it is not available. */
VEK_API int vek_cef_startup(void);
/* Ends the engine program (asks, then kills it after a second); twice
 * does nothing. */
VEK_API long vek_cef_shutdown(void);
/* The quit's wait for open pages: done(0) at once without any, else when
 * the last closes or after 1000 ms (done may then run twice). */
VEK_API void vek_cef_preparetoquit(void (*done)(long));
/* The proxy URL, the whole text of "proxyurl.pref" in the preferences
 * folder as stored: at most size-1 bytes, always terminated; empty when
 * the file is missing or its text is not a URL (then an error names the
 * file). */
VEK_API void cweb_getproxyurlfromfile(char *buffer, long size);
/* The preferences folder as an absolute slash path, empty when unknown. */
VEK_API void vek_cef_getprefspath(char *buffer, long size);
VEK_END_C

/* The engine's data folder ("<preferences>/CEF 114"), made with mode 0700. */
std::string vek_cef_datafolder();
/* The proxy text accepted as a URL: scheme "http", "https", "socks",
 * "socks4" or "socks5", "://", and a host. */
bool vek_cef_proxyisurl(const std::string &text);

namespace vekcef {
/* Sends a message of a view of the engine; false when it is not running. */
bool send(const vekweb::Message &m);
/* A new open view for a client, its messages delivered to received(). */
uint32_t attach(VekCefClient *client);
/* The client lets its view go: it counts as open until the engine says it
 * closed (or ends), and the quit waits for the last. */
void release(uint32_t view);
/* Whether the program runs (starting it when it does not). */
bool running(bool start);
int openCount();

/* What stands in for the engine program in tests: every view's messages
 * go to it in place of Vek Helper, and it answers through deliver(). */
class ProgramDouble {
public:
    virtual ~ProgramDouble() = default;
    virtual void received(const vekweb::Message &m) = 0;
};
/* Puts the double in place (null: Vek Helper again). */
void use_double(ProgramDouble *program);
/* A message as from the engine program, to its view's client. */
void deliver(const vekweb::Message &m);
} // namespace vekcef

#endif
