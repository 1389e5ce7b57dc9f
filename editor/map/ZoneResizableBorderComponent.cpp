/*
 * Turns drags on a frame's border band into new bounds for its zone. Pointer moves sort the point
 * into edge bits and set a matching resize cursor, or the normal cursor on a disabled edge. A
 * press records the zone's bounds and starts the constrainer; each drag applies the snapped offset
 * to those recorded bounds on the pressed edges, and release ends the constrainer. A drag is
 * meaningful only after a press, since it starts from boundsAtMouseDown.
 */
#include "ZoneResizableBorderComponent.h"
#include "SampleZone.h"

ZoneResizableBorderComponent::ZoneResizableBorderComponent (SampleZone* z, juce::ComponentBoundsConstrainer* c)
    : zone (z), constrainer (c)
{
}

void ZoneResizableBorderComponent::setBorderThickness (juce::BorderSize<int> b)
{
    // Repaints only when the thickness actually changes.
    if (border != b)
    {
        border = b;
        repaint();
    }
}

void ZoneResizableBorderComponent::setEdgesEnabled (bool l, bool t, bool r, bool b)
{
    leftEnabled = l;
    topEnabled = t;
    rightEnabled = r;
    bottomEnabled = b;
}

void ZoneResizableBorderComponent::paint (juce::Graphics&)
{
    // The zone draws its own outline; the frame has no look of its own.
}

bool ZoneResizableBorderComponent::hitTest (int x, int y)
{
    // True only inside the band: for a 100 by 40 frame with a 5 pixel border, (2, 20) is taken and
    // (50, 20) falls through to the zone.
    return x < border.getLeft() || x >= getWidth() - border.getRight()
        || y < border.getTop() || y >= getHeight() - border.getBottom();
}

void ZoneResizableBorderComponent::updateMouseZone (const juce::MouseEvent& e)
{
    const int x = e.x, y = e.y, w = getWidth(), h = getHeight();
    int z = none;

    if (hitTest (x, y))
    {
        // An edge zone reaches the larger of the border and a tenth of the size. At width 200 and
        // border 5, x below 20 is left and x from 180 is right, so a point in the top band there
        // counts as a corner. Left is tested first, so it wins where both would match.
        if (x < juce::jmax ((double) border.getLeft(), w * 0.1))
            z |= left;
        else if (x >= juce::jmin (w * 0.9, (double) (w - border.getRight())))
            z |= right;

        if (y < juce::jmax ((double) border.getTop(), h * 0.1))
            z |= top;
        else if (y >= juce::jmin (h * 0.9, (double) (h - border.getBottom())))
            z |= bottom;
    }

    // Skipping an unchanged zone avoids setting the cursor on every move.
    if (z == mouseZone)
        return;
    mouseZone = z;

    using MC = juce::MouseCursor;
    auto cursor = MC::NormalCursor;
    const bool l = (z & left) && leftEnabled, r = (z & right) && rightEnabled;
    const bool t = (z & top) && topEnabled, b = (z & bottom) && bottomEnabled;
    // No edge, and any edge or corner that is disabled, leaves the normal cursor.
    switch (z)
    {
        case left:
            if (l) cursor = MC::LeftEdgeResizeCursor;
            break;
        case right:
            if (r) cursor = MC::RightEdgeResizeCursor;
            break;
        case top:
            if (t) cursor = MC::TopEdgeResizeCursor;
            break;
        case bottom:
            if (b) cursor = MC::BottomEdgeResizeCursor;
            break;
        case left | top:
            if (l && t) cursor = MC::TopLeftCornerResizeCursor;
            break;
        case right | top:
            if (r && t) cursor = MC::TopRightCornerResizeCursor;
            break;
        case left | bottom:
            if (l && b) cursor = MC::BottomLeftCornerResizeCursor;
            break;
        case right | bottom:
            if (r && b) cursor = MC::BottomRightCornerResizeCursor;
            break;
        default: break;
    }
    setMouseCursor (cursor);
}

void ZoneResizableBorderComponent::mouseEnter (const juce::MouseEvent& e) { updateMouseZone (e); }
void ZoneResizableBorderComponent::mouseMove (const juce::MouseEvent& e) { updateMouseZone (e); }

void ZoneResizableBorderComponent::mouseDown (const juce::MouseEvent& e)
{
    if (zone == nullptr)
        return;
    // Sorts the press point again, so the drag uses the edges under it even without a preceding
    // move.
    updateMouseZone (e);
    boundsAtMouseDown = zone->getBounds();
    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void ZoneResizableBorderComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (zone == nullptr)
        return;

    // Offsets are cut to whole snap steps, truncating toward zero: with a snap of 10, 27 becomes
    // 20 and -27 becomes -20. jmax avoids dividing by a zero snap.
    const int dx = (e.getDistanceFromDragStartX() / juce::jmax (1, getSnapX())) * getSnapX();
    const int dy = (e.getDistanceFromDragStartY() / juce::jmax (1, getSnapY())) * getSnapY();
    auto b = boundsAtMouseDown;

    const bool l = (mouseZone & left) && leftEnabled, r = (mouseZone & right) && rightEnabled;
    const bool t = (mouseZone & top) && topEnabled, bo = (mouseZone & bottom) && bottomEnabled;
    // Moving the left or top edge shifts the origin and shrinks the size by the same amount, so
    // the opposite edge stays put.
    if (l)
    {
        b.setX (b.getX() + dx);
        b.setWidth (b.getWidth() - dx);
    }
    if (t)
    {
        b.setY (b.getY() + dy);
        b.setHeight (b.getHeight() - dy);
    }
    if (r) b.setWidth (b.getWidth() + dx);
    if (bo) b.setHeight (b.getHeight() + dy);

    // With a constrainer, the bounds are limited and it is told which edges stretch; without one,
    // they are set as they are.
    if (constrainer != nullptr)
        constrainer->setBoundsForComponent (zone, b, t, l, bo, r);
    else
        zone->setBounds (b);
}

void ZoneResizableBorderComponent::mouseUp (const juce::MouseEvent&)
{
    if (constrainer != nullptr)
        constrainer->resizeEnd();
}
