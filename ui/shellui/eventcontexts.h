/* Event contexts of the toolkit's dispatch. Each X event the toolkit takes
 * off its connection is handled inside a context of its kind (mouse and
 * drops, keys, window events, others), and each paint of a window inside a
 * paint context; listeners hear a context begin before the toolkit hands
 * the event on and end once it is handled. Nested dispatch (a modal loop
 * run from a handler) nests its contexts. Main thread only. */
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

enum class EventContextType { mouse = 0, key = 1, command = 2, paint = 3, window = 4, other = 5 };

class EventContextListener {
public:
    virtual ~EventContextListener() = default;
    virtual void eventContextBegin(EventContextType type, void *data, int depth) = 0;
    virtual void eventContextEnd(int depth) = 0;
};

void eventcontexts_addlistener(EventContextListener *listener);
void eventcontexts_removelistener(EventContextListener *listener);

/* Wraps the toolkit's reading of X events; once the toolkit's window system
 * runs. Twice is once; uninstall puts the toolkit's own calls back. */
void eventcontexts_install();
void eventcontexts_uninstall();

/* A context opened and closed by hand: the paints, and the tests. */
void eventcontexts_begin(EventContextType type, void *data);
void eventcontexts_end();
int eventcontexts_depth();

/* The kind of an X event (its type and, for client messages, the atom
 * naming the message). */
EventContextType eventcontexts_type_of(const void *xevent);

/* The renderer the application's look hands the window peers: a paint of a
 * window runs inside a paint context for the renderer's life. */
class PaintContextRenderer : public juce::LowLevelGraphicsSoftwareRenderer {
public:
    PaintContextRenderer(const juce::Image &image, juce::Point<int> origin, const juce::RectangleList<int> &clip);
    ~PaintContextRenderer() override;
};
