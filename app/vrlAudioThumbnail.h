/*
 * The component owns its zone and lends out both the zone and the viewport by reference. Zoom
 * level and scroll position are managed here, while drawing and the play position belong to the
 * zone. The component also acts as listener to its own buttons, scroll bar and timer.
 */
#pragma once

#include "app/DrawnZone.h"

// A framed, scrollable view around one DrawnZone with two zoom buttons. The
// application builds none either.
class vrlAudioThumbnail : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Timer,
                          public DrawnZone::Listener,
                          public juce::ScrollBar::Listener
{
public:
    explicit vrlAudioThumbnail (juce::AudioFormatManager& formatManager);
    ~vrlAudioThumbnail() override;

    DrawnZone& getZone() noexcept { return zone; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void addListener (DrawnZone::Listener* listener) { listeners.add (listener); }
    void removeListener (DrawnZone::Listener* listener) { listeners.remove (listener); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void positionSetByUser (DrawnZone* source) override;

private:
    // Zooms and scrolls so that the zone's point shown at viewX stays there.
    void zoomAround (float relativeChange, int viewX);

    // Declared before the viewport, so the viewport that shows it is destroyed first.
    DrawnZone zone;
    juce::TextButton zoomInButton { "+" };
    juce::TextButton zoomOutButton { "-" };
    juce::Label label;
    juce::Component overlay;
    juce::Viewport viewport;
    // Receives the positionSetByUser events that the component relays from its zone.
    juce::ListenerList<DrawnZone::Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (vrlAudioThumbnail)
};
