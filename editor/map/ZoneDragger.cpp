/*
 * Replaces ComponentDragger's free movement with snapped movement. startDragging records the
 * constrainer and the component's top-left in screen coordinates. Each drag adds whole snap steps
 * to that point and converts it back into the parent's space. drag depends on startDragging having
 * run for the same press, and a null component makes either call do nothing.
 */
#include "ZoneDragger.h"

void ZoneDragger::startDragging (juce::Component* component, juce::ComponentBoundsConstrainer* c)
{
    if (component == nullptr)
        return;
    constrainer = c;
    startPosition = component->localPointToGlobal (juce::Point<int>());
}

void ZoneDragger::drag (const juce::MouseEvent& e, juce::Component* component)
{
    if (component == nullptr)
        return;

    // Whole steps, truncated toward zero, so that a short move back and forth
    // around the press point does not jitter.
    const int stepsX = e.getDistanceFromDragStartX() / juce::jmax (1, getSnapX());
    const int stepsY = e.getDistanceFromDragStartY() / juce::jmax (1, getSnapY());
    juce::Point<int> p (canMoveHorizontally ? startPosition.x + stepsX * getSnapX() : startPosition.x,
                        canMoveVertically ? startPosition.y + stepsY * getSnapY() : startPosition.y);

    if (auto* parent = component->getParentComponent())
        p = parent->getLocalPoint (nullptr, p);

    const juce::Rectangle<int> bounds (p.x, p.y, component->getWidth(), component->getHeight());
    // No edge is marked as stretching, so the constrainer treats the change as a move of the whole
    // zone.
    if (constrainer != nullptr)
        constrainer->setBoundsForComponent (component, bounds, false, false, false, false);
    else
        component->setBounds (bounds);
}
