/*
 * Shows a waveform through an AudioThumbnail, with segment areas and labels over it and a
 * play-position line on top. The length in seconds comes from the thumbnail when it broadcasts a
 * change, or from setPlayPosition; resized turns segment fractions and the play position into
 * pixels of the current, possibly zoomed, width. Clicks become seconds passed to listeners.
 */
#include "app/DrawnZone.h"

DrawnZone::DrawnZone (juce::AudioFormatManager& formatManager)
    : thumbnail (512, formatManager, thumbnailCache)
{
    thumbnail.addChangeListener (this);
    playPositionLine.setFill (juce::FillType (juce::Colours::black));
    // Added hidden: the line shows only while following playback.
    addChildComponent (playPositionLine);
}

DrawnZone::~DrawnZone()
{
    thumbnail.removeChangeListener (this);
}

void DrawnZone::setSource (juce::InputSource* source)
{
    // The length is read now and again each time the thumbnail broadcasts a change.
    thumbnail.setSource (source);
    totalLength = thumbnail.getTotalLength();
    repaint();
}

void DrawnZone::setSegments (const juce::Array<double>& starts, const juce::StringArray& names)
{
    segments.clear();
    segmentLabels.clear();
    segmentAreas.clear();
    alternateLook.clear();

    for (int i = 0; i < starts.size(); ++i)
    {
        segments.add ({ starts[i], names[i] });
        // Odd-numbered segments are shaded at 0.15 alpha, even ones at 0.05, so neighbours differ.
        alternateLook.setBit (i, (i % 2) == 1);

        auto* area = segmentAreas.add (new juce::DrawableRectangle());
        area->setFill (juce::FillType (juce::Colours::grey.withAlpha (alternateLook[i] ? 0.15f : 0.05f)));
        addAndMakeVisible (area);

        auto* label = segmentLabels.add (new juce::Label ({}, names[i]));
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    }

    // New areas and labels are added above the line, so it is brought back to the front before
    // resized places them.
    playPositionLine.toFront (false);
    resized();
}

void DrawnZone::setPlayPosition (double seconds, double totalSeconds)
{
    playPosition = seconds;
    // The given total stands until the thumbnail next broadcasts a change.
    totalLength = totalSeconds;
    updatePlayPositionLine();
}

void DrawnZone::setFollowingPlayback (bool shouldFollow)
{
    followPlayback = shouldFollow;
    updatePlayPositionLine();
}

void DrawnZone::mouseDown (const juce::MouseEvent& event)
{
    if (getWidth() <= 0)
        return;

    // At x = 100 in a 400-pixel zone of 60 s, the click gives 15 s.
    clickedPosition = juce::roundToInt (event.position.x) / (double) getWidth() * totalLength;
    positionSetByUserFlag = true;
    listeners.call ([this] (Listener& l) { l.positionSetByUser (this); });
}

void DrawnZone::zoom (float relativeChange)
{
    // With a factor of 2 and a change of 0.1 the factor becomes 2.2, and a 500-pixel parent gives
    // an 1100-pixel zone.
    zoomFactor = juce::jlimit (1.0f, 100.0f, zoomFactor * (1.0f + relativeChange));

    const int baseWidth = getParentComponent() != nullptr
                              ? getParentComponent()->getWidth()
                              : juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getWidth();
    setSize (juce::roundToInt ((float) baseWidth * zoomFactor), getHeight());
    updatePlayPositionLine();

    followPlayback = false;
}

void DrawnZone::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff4b4b4b));
    thumbnail.drawChannels (g, juce::Rectangle<int> (0, 25, getWidth(), juce::jmax (0, getParentHeight() - 33)),
                            0.0, thumbnail.getTotalLength(), 1.0f);
}

void DrawnZone::resized()
{
    const int width = getWidth();

    for (int i = 0; i < segments.size(); ++i)
    {
        // At 1000 pixels, starts 0.2 and 0.5 give a first segment from 200 to 500; the last runs
        // to the right edge.
        const int left = juce::roundToInt (segments[i].start * width);
        const int right = i + 1 < segments.size() ? juce::roundToInt (segments[i + 1].start * width) : width;
        const int segmentWidth = juce::jmax (0, right - left);

        auto* label = segmentLabels[i];
        // Labels sit 3 pixels into their segment in a 24-pixel strip and hide below 8 pixels of
        // segment width.
        label->setBounds (left + 3, 0, segmentWidth, 24);
        label->setVisible (segmentWidth >= 8);

        // Narrow segments keep a thin mark, the narrowest none.
        auto* area = segmentAreas[i];
        const float areaWidth = segmentWidth < 3 ? 1.0f : (float) segmentWidth;
        area->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> ((float) left, 0.0f, areaWidth, (float) getHeight())));
        area->setVisible (segmentWidth >= 1);
    }

    updatePlayPositionLine();
}

void DrawnZone::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
    {
        totalLength = thumbnail.getTotalLength();
        repaint();
    }
}

void DrawnZone::updatePlayPositionLine()
{
    playPositionLine.setVisible (followPlayback);
    if (! followPlayback || totalLength <= 0.0)
        return;

    // 30 s of 120 s in an 800-pixel zone puts the 1.5-pixel line at x = 200; with no length the
    // line stays where it was.
    const float x = (float) (playPosition / totalLength * getWidth());
    playPositionLine.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (x, 0.0f, 1.5f, (float) getHeight())));
}
