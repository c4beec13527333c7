/* The device window inside a host program (hostwindow.cpp): the window
 * object "tarnwind" and its components, in window mode (a borderless
 * window above the host's) and view mode (a child of the host's view). */
#pragma once
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct t_tarnwind;
class TarnDeviceCompHolder;

class TarnDeviceComponent : public juce::Component {
public:
    explicit TarnDeviceComponent(t_tarnwind *window);
    void paint(juce::Graphics &) override;
    void focusOfChildComponentChanged(FocusChangeType) override;
    virtual void makeVisible(void *nativeParent) = 0;
    virtual void makeInvisible() = 0;
    virtual void updateDeviceRects() = 0;
    virtual void setDeviceRects(const int rects[8]) = 0;
    virtual void UnselectDevice() = 0;

protected:
    object *owner() const;
    juce::Component *ownerContent() const;
    /* Gives the owner the scale factor; the eight device numbers, false without an owner. */
    bool readDeviceRects(double d[8]) const;
    t_tarnwind *window;
};

class TarnDeviceWindowComponent : public TarnDeviceComponent {
public:
    explicit TarnDeviceWindowComponent(t_tarnwind *window);
    ~TarnDeviceWindowComponent() override;
    void makeVisible(void *nativeParent) override;
    void makeInvisible() override;
    void updateDeviceRects() override;
    void setDeviceRects(const int rects[8]) override;
    void UnselectDevice() override;
    /* The borderless window holding it while shown, or null. */
    juce::Component *getHolder() const;

private:
    std::unique_ptr<TarnDeviceCompHolder> holder;
};

class TarnDeviceViewComponent : public TarnDeviceComponent {
public:
    explicit TarnDeviceViewComponent(t_tarnwind *window);
    void makeVisible(void *nativeParent) override;
    void makeInvisible() override;
    void updateDeviceRects() override;
    void setDeviceRects(const int rects[8]) override;
    void UnselectDevice() override {}
};

/* The component of a "tarnwind", or null. */
TarnDeviceComponent *tarnwind_getcomponent(object *x);

VEK_BEGIN_C
VEK_API void tarnwind_initclass(void);
VEK_END_C
