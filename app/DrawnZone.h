/*
 * Declares the zone's interface: setters that feed it lengths, segments and a play position,
 * getters for what it last stored, and the mouse and change callbacks through which clicks and
 * thumbnail loading reach it.
 */
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// A zoomable waveform strip with named segments and a play-position line.
// The application builds none; it is kept beside the rest as it stands.
class DrawnZone : public juce::Component,
                  public juce::ChangeListener,
                  public juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The user clicked a new position into the zone.
        virtual void positionSetByUser (DrawnZone* zone) = 0;
    };

    explicit DrawnZone (juce::AudioFormatManager& formatManager);
    ~DrawnZone() override;

    // The thumbnail reads the source, and the zone's total length follows from it.
    void setSource (juce::InputSource* source);
    // Segment starts are fractions of the total length, in rising order.
    void setSegments (const juce::Array<double>& starts, const juce::StringArray& names);
    void setPlayPosition (double seconds, double totalSeconds);
    void setFollowingPlayback (bool shouldFollow);

    double getPlayPosition() const noexcept { return playPosition; }
    double getTotalLength() const noexcept { return totalLength; }
    // Seconds at the last click, scaled from its x over the zone's width.
    double getClickedPosition() const noexcept { return clickedPosition; }
    float getZoomFactor() const noexcept { return zoomFactor; }
    bool isFollowingPlayback() const noexcept { return followPlayback; }
    bool wasPositionSetByUser() const noexcept { return positionSetByUserFlag; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void mouseDown (const juce::MouseEvent& event) override;
    // Multiplies the zoom by 1 + relativeChange within 1 to 100, resizes to the parent's width
    // times that, and stops following playback.
    virtual void zoom (float relativeChange);
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void updatePlayPositionLine();

private:
    struct Segment
    {
        double start;
        juce::String name;
    };

    // Declared before the thumbnail so it is constructed first, as the thumbnail is given it in
    // the constructor; it holds up to four thumbnails.
    juce::AudioThumbnailCache thumbnailCache { 4 };
    juce::AudioThumbnail thumbnail;
    juce::Array<Segment> segments;
    juce::OwnedArray<juce::Label> segmentLabels;
    juce::OwnedArray<juce::DrawableRectangle> segmentAreas;
    // One bit per segment, set for odd indices, choosing the stronger shading.
    juce::BigInteger alternateLook;
    juce::DrawableRectangle playPositionLine;
    float zoomFactor = 1.0f;
    // Set by every click in the zone.
    bool positionSetByUserFlag = false;
    bool followPlayback = false;
    double playPosition = 0.0;
    double totalLength = 0.0;
    double clickedPosition = 0.0;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawnZone)
};
