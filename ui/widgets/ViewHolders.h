/* What a view shown in a patcher asks of the components around it without
 * knowing the patcher view: the zoom its drawing scales by, and the box it
 * is held in. The canvas's zoomable components and the box components
 * answer them. */
#ifndef VEK_UI_WIDGETS_VIEWHOLDERS_H
#define VEK_UI_WIDGETS_VIEWHOLDERS_H
#include "kernel/vek.h"

/* A component whose content is drawn at a zoom. */
class ZoomedComponent {
public:
    virtual double getDrawingZoom() const = 0;

protected:
    ~ZoomedComponent() = default;
};

/* A component holding the view of a box. */
class BoxHolder {
public:
    virtual object *getBox() const = 0;

protected:
    ~BoxHolder() = default;
};

#endif
