/*
 * Shows a DrawnZone inside a viewport that scrolls only horizontally, with zoom buttons and a
 * centred label on top. The vertical wheel and the buttons zoom around a point kept in place.
 * Horizontal wheel scrolling and scroll bar moves turn off the zone's playback following. A 50 ms
 * timer redraws the play line and, while following, jumps the view to it. Positions that the user
 * sets in the zone are relayed to this component's own listeners.
 */
#include "app/vrlAudioThumbnail.h"

vrlAudioThumbnail::vrlAudioThumbnail (juce::AudioFormatManager& formatManager)
    : zone (formatManager)
{
    // The zone is a member, so the viewport only shows it and does not own it.
    viewport.setViewedComponent (&zone, false);
    viewport.setScrollBarsShown (false, true);
    viewport.getHorizontalScrollBar().addListener (this);
    addAndMakeVisible (viewport);

    label.setJustificationType (juce::Justification::centred);
    // Clicks pass through the label to the zone beneath it.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    addChildComponent (overlay);

    for (auto* button : { &zoomInButton, &zoomOutButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    zone.addListener (this);
    startTimer (50);
}

vrlAudioThumbnail::~vrlAudioThumbnail()
{
    // Unregisters from the zone and the scroll bar and stops the timer before the members are
    // destroyed.
    stopTimer();
    zone.removeListener (this);
    viewport.getHorizontalScrollBar().removeListener (this);
}

void vrlAudioThumbnail::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    const int scrollBar = viewport.getScrollBarThickness();
    g.setColour (juce::Colour (0xffbcbcbc));
    g.fillRect (viewport.getX(), viewport.getBottom() - scrollBar - 3, viewport.getWidth(), 3);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 4.0f, 3.0f);
    g.fillRoundedRectangle (0.0f, (float) (getHeight() - scrollBar - 3), (float) getWidth(), (float) (scrollBar + 3), 4.0f);
}

void vrlAudioThumbnail::resized()
{
    // The scroll offset is kept as a fraction of the zone width and reapplied after the bounds
    // change.
    const double relative = zone.getWidth() > 0 ? viewport.getViewPositionX() / (double) zone.getWidth() : 0.0;

    viewport.setBounds (3, 3, juce::jmax (0, getWidth() - 6), juce::jmax (0, getHeight() - 6));
    zoomInButton.setBounds (getWidth() - 51, 3, 24, 24);
    zoomOutButton.setBounds (getWidth() - 27, 3, 24, 24);
    // The zone keeps its own width, which zooming sets, and takes the viewport's height.
    zone.setBounds (viewport.getX(), viewport.getY(), zone.getWidth(), viewport.getHeight());
    viewport.setViewPosition (juce::roundToInt (relative * zone.getWidth()), 0);
    label.setBounds (20, 20, juce::jmax (0, viewport.getWidth() - 40), juce::jmax (0, viewport.getHeight() - 40));
}

void vrlAudioThumbnail::zoomAround (float relativeChange, int viewX)
{
    const int zoneX = viewport.getViewPositionX() + viewX;
    // Example: a view position of 400 with viewX 100 gives zoneX 500, which is 0.5 of a 1000-wide
    // zone. If the zone becomes 1200 wide, the view moves to 600 - 100 = 500, so the same point
    // stays at viewX.
    const double relative = zone.getWidth() > 0 ? zoneX / (double) zone.getWidth() : 0.0;
    zone.zoom (relativeChange);
    viewport.setViewPosition (juce::roundToInt (relative * zone.getWidth()) - viewX, 0);
}

void vrlAudioThumbnail::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A mostly vertical wheel zooms around the pointer. Otherwise deltaX is scaled by the view
    // width, so 0.1 on an 800-pixel view scrolls 80 pixels.
    if (std::abs (wheel.deltaY) > std::abs (wheel.deltaX))
    {
        zoomAround (wheel.deltaY, event.getEventRelativeTo (&viewport).getPosition().x);
        return;
    }

    viewport.setViewPosition (viewport.getViewPositionX() - juce::roundToInt (wheel.deltaX * (float) viewport.getWidth()), 0);
    zone.setFollowingPlayback (false);
}

void vrlAudioThumbnail::buttonClicked (juce::Button* button)
{
    // Each button zooms by a fixed step around the middle of the visible area.
    const float change = button == &zoomInButton ? 0.1f : -0.1f;
    zoomAround (change, viewport.getViewWidth() / 2);
}

void vrlAudioThumbnail::timerCallback()
{
    zone.updatePlayPositionLine();

    // The zero-length check avoids a division by zero. When the play line leaves the visible
    // range, the view jumps so the line sits at its left edge.
    if (zone.isFollowingPlayback() && zone.getTotalLength() > 0.0)
    {
        const int x = juce::roundToInt (zone.getPlayPosition() / zone.getTotalLength() * zone.getWidth());
        const int left = viewport.getViewPositionX();
        if (x < left || x >= left + viewport.getViewWidth())
            viewport.setViewPosition (x, 0);
    }
}

void vrlAudioThumbnail::scrollBarMoved (juce::ScrollBar*, double)
{
    zone.setFollowingPlayback (false);
}

void vrlAudioThumbnail::positionSetByUser (DrawnZone* source)
{
    // Forwards the zone's event with the zone itself as the source.
    listeners.call ([source] (DrawnZone::Listener& l) { l.positionSetByUser (source); });
}
