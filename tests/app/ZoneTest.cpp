// The zone and thumbnail classes that the application itself never builds.
#include <gtest/gtest.h>

#include "app/vrlAudioThumbnail.h"

#include <vector>

namespace {

// Appends its id to a shared log each time it is told the position was set by the user, so a test
// can read back which listeners ran and in what order. The log is held by reference and must
// outlive the listener.
struct RecordingListener : DrawnZone::Listener
{
    RecordingListener (std::vector<int>& log, int id) : calls (log), me (id) {}
    void positionSetByUser (DrawnZone*) override { calls.push_back (me); }
    std::vector<int>& calls;
    int me;
};

// Builds a single click at (x, 5) on c, with c as both the event and the originating component,
// and the same time and position for the press and the event.
juce::MouseEvent clickAt (juce::Component& c, float x)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 5.0f }, {}, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, { x, 5.0f }, now, 1, false);
}

TEST (DrawnZone, ZoomIsClampedAndFollowsTheParentWidth)
{
    juce::AudioFormatManager formats;
    juce::Component parent;
    parent.setSize (400, 100);
    DrawnZone zone (formats);
    parent.addAndMakeVisible (zone);
    zone.setSize (400, 100);

    // A negative zoom leaves the factor at its lower bound of 1, and the zone matches the parent's
    // 400 pixels.
    zone.zoom (-0.5f);
    EXPECT_FLOAT_EQ (zone.getZoomFactor(), 1.0f);
    EXPECT_EQ (zone.getWidth(), 400);

    zone.zoom (1.0f);
    EXPECT_FLOAT_EQ (zone.getZoomFactor(), 2.0f);
    EXPECT_EQ (zone.getWidth(), 800);

    for (int i = 0; i < 20; ++i)
        zone.zoom (1.0f);
    // Twenty more steps would pass 100, so the factor stops there: 400 × 100 = 40000 pixels.
    EXPECT_FLOAT_EQ (zone.getZoomFactor(), 100.0f);
    EXPECT_EQ (zone.getWidth(), 40000);

    zone.setFollowingPlayback (true);
    // Any zoom, however small, turns playback following off.
    zone.zoom (0.1f);
    EXPECT_FALSE (zone.isFollowingPlayback());
}

TEST (DrawnZone, ClickSetsThePositionAndTellsListenersLastFirst)
{
    juce::AudioFormatManager formats;
    DrawnZone zone (formats);
    zone.setSize (200, 50);
    zone.setPlayPosition (0.0, 10.0);

    std::vector<int> log;
    RecordingListener first (log, 1), second (log, 2);
    zone.addListener (&first);
    zone.addListener (&second);

    zone.mouseDown (clickAt (zone, 49.6f));
    // The expected value uses 50, not 49.6, so the click's x is taken as a whole pixel: 50 / 200
    // of 10 seconds is 2.5.
    EXPECT_DOUBLE_EQ (zone.getClickedPosition(), 50.0 / 200.0 * 10.0);
    EXPECT_TRUE (zone.wasPositionSetByUser());
    // Listeners are told in the reverse order of adding, so the second one logs first.
    EXPECT_EQ (log, (std::vector<int> { 2, 1 }));
}

TEST (DrawnZone, SegmentsAreLaidOutBetweenTheirStarts)
{
    juce::AudioFormatManager formats;
    DrawnZone zone (formats);
    zone.setSegments ({ 0.0, 0.5, 0.51 }, { "intro", "x", "outro" });
    zone.setSize (400, 60);

    std::vector<juce::Label*> labels;
    for (auto* child : zone.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            labels.push_back (label);

    ASSERT_EQ (labels.size(), 3u);
    // On 400 pixels the first segment runs from 0 to 200. Its label keeps that width but starts 3
    // pixels in.
    EXPECT_EQ (labels[0]->getBounds(), juce::Rectangle<int> (3, 0, 200, 24));
    EXPECT_TRUE (labels[0]->isVisible());
    EXPECT_FALSE (labels[1]->isVisible()) << "4 pixels wide";
    // The third segment starts at 0.51 × 400 = 204 and ends at 400, so its label is 196 wide at
    // 204 + 3 = 207.
    EXPECT_EQ (labels[2]->getBounds(), juce::Rectangle<int> (207, 0, 196, 24));
}

TEST (vrlAudioThumbnail, Layout)
{
    juce::AudioFormatManager formats;
    vrlAudioThumbnail thumbnail (formats);
    thumbnail.setSize (300, 120);

    // The viewport is inset 3 pixels on each side: 300 − 6 = 294 wide and 120 − 6 = 114 high.
    EXPECT_EQ (thumbnail.getViewport().getBounds(), juce::Rectangle<int> (3, 3, 294, 114));
    std::vector<juce::Rectangle<int>> buttons;
    for (auto* child : thumbnail.getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            buttons.push_back (child->getBounds());
    // Two 24-pixel buttons sit in the viewport's top-right corner: 297 − 24 = 273 and 273 − 24 =
    // 249.
    EXPECT_EQ (buttons, (std::vector<juce::Rectangle<int>> { { 249, 3, 24, 24 }, { 273, 3, 24, 24 } }));

    // The zone keeps its own width, none before a zoom, and takes the
    // viewport's height.
    auto& zone = thumbnail.getZone();
    EXPECT_EQ (zone.getWidth(), 0);
    EXPECT_EQ (zone.getHeight(), 114);

    // Zooming in through its button widens the zone to 1.1 views.
    for (auto* child : thumbnail.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
        {
            // Only the first TextButton among the children is clicked.
            thumbnail.buttonClicked (b);
            break;
        }
    const int zoomed = juce::roundToInt (thumbnail.getViewport().getViewWidth() * 1.1f);
    EXPECT_EQ (zone.getWidth(), zoomed);

    // A wider thumbnail leaves that width as it is.
    thumbnail.setSize (600, 200);
    EXPECT_EQ (zone.getWidth(), zoomed);
    // Only the height follows the resize: 200 − 6 = 194.
    EXPECT_EQ (zone.getHeight(), 194);
}

TEST (vrlAudioThumbnail, ForwardsTheZoneNotification)
{
    juce::AudioFormatManager formats;
    vrlAudioThumbnail thumbnail (formats);
    thumbnail.setSize (300, 120);

    // A zone is as wide as its zoom makes it.
    thumbnail.getZone().zoom (0.0f);

    std::vector<int> log;
    RecordingListener listener (log, 7);
    thumbnail.addListener (&listener);
    thumbnail.getZone().mouseDown (clickAt (thumbnail.getZone(), 10.0f));
    // A listener added to the thumbnail receives the zone's click exactly once.
    EXPECT_EQ (log, (std::vector<int> { 7 }));
}

} // namespace
