/* One listener for the whole run turns the toolkit's event contexts into
 * kernel ones; it keeps the kernel records it opened, innermost last. */
#include "ui/patcherview/patcherview_eventcontexts.h"

#include "kernel/eventcontext.h"
#include "ui/shellui/eventcontexts.h"
#include "ui/shellui/shellui.h"

#include <memory>
#include <vector>

namespace {

// Each begin callback from the toolkit opens a kernel UI context and pushes the result, and the
// next end callback closes the last one, so nested events unwind in reverse order. Start-up
// registers the listener before installing the contexts, and shutdown undoes those steps
// backwards.
class PatcherviewEventContextListener : public EventContextListener {
public:
    void eventContextBegin(EventContextType type, void *data, int) override
    {
        open_.push_back(eventcontext_begin(EVENTCONTEXT_UI, patcherview_eventcontext_variant((int)type), 0, data));
    }
    void eventContextEnd(int) override
    {
        if (open_.empty())
            return;
        // A null from eventcontext_begin was pushed as well, so it is popped without being ended
        // and begins and ends stay paired.
        if (open_.back())
            eventcontext_end(open_.back());
        open_.pop_back();
    }

private:
    std::vector<eventcontext *> open_;
};

std::unique_ptr<PatcherviewEventContextListener> s_listener;

} // namespace

long patcherview_eventcontext_variant(int type)
{
    static const long variants[] = {512, 768, 256, 770, 771};
    // Type 3 gives 770; -1 or 5 is outside the table and gives 0.
    return type >= 0 && type < 5 ? variants[type] : 0;
}

void patcherview_initjuce()
{
    vekshellui_init();
    if (!s_listener) {
        s_listener = std::make_unique<PatcherviewEventContextListener>();
        eventcontexts_addlistener(s_listener.get());
    }
    eventcontexts_install();
}

void patcherview_uninitjuce()
{
    eventcontexts_uninstall();
    if (s_listener) {
        eventcontexts_removelistener(s_listener.get());
        s_listener.reset();
    }
    vekshellui_uninit();
}
