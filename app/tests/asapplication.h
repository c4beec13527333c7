// The toolkit told that it runs as an application, as in vek, for as long
// as this lives: it then installs its X error handlers (a bare virtual
// display lacks the window manager's atoms the toolkit sets), and an
// application object may be made. Place it before the toolkit's initialiser.
#pragma once

#include <juce_events/juce_events.h>

namespace apptest {

inline juce::JUCEApplicationBase *no_application() { return nullptr; }

struct AsApplication {
    AsApplication() { juce::JUCEApplicationBase::createInstance = no_application; }
    ~AsApplication() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

} // namespace apptest
