// The look and feel: its colours and what its drawing operations put on
// the pixels.
#include <gtest/gtest.h>

#include "app/DemoLook.h"

namespace {

// Renders into a fresh opaque white image.
template <typename Draw>
juce::Image render (int width, int height, Draw&& draw)
{
    // Clearing the image before the white fill means every pixel a draw call leaves untouched
    // reads back as opaque white, and the tests use that to tell drawn pixels from untouched ones.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    draw (g);
    return image;
}

// Compares pixel by pixel, because two separate renders are never the same image object. Images
// with different bounds are never equal, and two empty images compare equal since both loops are
// skipped.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (DemoLook, Colours)
{
    DemoLook look;
    struct Row { int id; juce::uint32 argb; };
    // Each row pairs a colour id with the ARGB value the look must return. Several ids expect the
    // same value, each row is checked on its own, and the hex id is streamed into any failure
    // message to name the failing row.
    const Row table[] = {
        { 0x1000281, 0xff4b4b4b }, { 0x1000102, 0xff333333 }, { 0x1000103, 0xff333333 },
        { 0x1000300, 0xffe6e6e6 }, { 0x1000401, 0xffe6e6e6 }, { 0x1000400, 0xff969696 },
        { 0x1001a00, 0xff969696 }, { 0x1000b00, 0xffe6e6e6 }, { 0x1000d00, 0xff969696 },
        { 0x1000c00, 0xff969696 }, { 0x1000e00, 0xff969696 },
    };
    for (const auto& row : table)
    {
        EXPECT_TRUE (look.isColourSpecified (row.id)) << std::hex << row.id;
        EXPECT_EQ (look.findColour (row.id), juce::Colour (row.argb)) << std::hex << row.id;
    }

    // The framework's names for the same ids.
    EXPECT_EQ (juce::Label::textColourId, 0x1000281);
    // Ties the table to framework constants: the progress bar's foreground id is the row expecting
    // 0xff969696, which the progress bar test reads as its fill colour.
    EXPECT_EQ (juce::ProgressBar::foregroundColourId, 0x1001a00);
    EXPECT_EQ (juce::ComboBox::arrowColourId, 0x1000e00);
}

TEST (DemoLook, LabelsDrawInTheLookTextColour)
{
    DemoLook look;
    juce::Label label;
    label.setLookAndFeel (&look);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff4b4b4b));
    label.setLookAndFeel (nullptr);
}

TEST (DemoLook, ProgressBarFillsRoundedPart)
{
    DemoLook look;
    double value = 0.5;
    juce::ProgressBar bar (value);
    bar.setLookAndFeel (&look);
    // A background set on the bar itself, different from every table colour, so its pixels can be
    // told apart from the look's foreground.
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff102030));

    // At width 202 and progress 0.5, the expected pixels show one column of background at each
    // side, leaving 200 columns, half of which (1 to 100) take the foreground. Vertically rows 0
    // and 19 stay background and rows 1 to 18 fill. Column 50 and row 10 sit far from the rounded
    // ends.
    const auto image = render (202, 20, [&] (juce::Graphics& g) { look.drawProgressBar (g, bar, 202, 20, 0.5, {}); });
    const juce::Colour foreground (0xff969696), background (0xff102030);

    EXPECT_EQ (image.getPixelAt (0, 10), background);
    EXPECT_EQ (image.getPixelAt (1, 10), foreground);
    EXPECT_EQ (image.getPixelAt (100, 10), foreground);
    EXPECT_EQ (image.getPixelAt (101, 10), background);
    EXPECT_EQ (image.getPixelAt (50, 0), background);
    EXPECT_EQ (image.getPixelAt (50, 1), foreground);
    EXPECT_EQ (image.getPixelAt (50, 18), foreground);
    EXPECT_EQ (image.getPixelAt (50, 19), background);
    bar.setLookAndFeel (nullptr);
}

TEST (DemoLook, ProgressBarWithText)
{
    DemoLook look;
    double value = 0.25;
    juce::ProgressBar bar (value);
    // The two renders differ only in the text argument, so any pixel difference comes from the
    // text being drawn. No look is attached to the bar here.
    const auto plain = render (202, 20, [&] (juce::Graphics& g) { look.drawProgressBar (g, bar, 202, 20, 0.25, {}); });
    const auto texted = render (202, 20, [&] (juce::Graphics& g) { look.drawProgressBar (g, bar, 202, 20, 0.25, "25%"); });
    EXPECT_FALSE (sameImages (plain, texted));
}

TEST (DemoLook, UnknownAndCompleteProgressKeepTheFrameworkStripes)
{
    DemoLook look;
    juce::LookAndFeel_V2 framework;
    double value = 0.0;
    juce::ProgressBar bar (value);

    // The framework's stripes move with the millisecond counter, so a pair of
    // renders that straddles one of its steps differs; such a pair is drawn again.
    for (const double progress : { -1.0, 1.0, 1.5 })
    {
        // Only the last pair drawn decides the expectation. The loop stops at the first identical
        // pair and gives up after 20 attempts.
        bool same = false;
        for (int attempt = 0; attempt < 20 && ! same; ++attempt)
        {
            // Progress -1, 1 and 1.5 with text "x" must come out exactly as the framework's
            // version draws them.
            const auto ours = render (120, 20, [&] (juce::Graphics& g) { look.drawProgressBar (g, bar, 120, 20, progress, "x"); });
            const auto theirs = render (120, 20, [&] (juce::Graphics& g) { framework.drawProgressBar (g, bar, 120, 20, progress, "x"); });
            same = sameImages (ours, theirs);
        }
        EXPECT_TRUE (same) << progress;
    }
}

TEST (DemoLook, ComboBoxFrameAndArrows)
{
    DemoLook look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (100, 24);

    const juce::Colour background (0xffe6e6e6), outline (0xff969696);
    // The arrows' button area is the box's right part; the up arrow's
    // centre column at 0.5 of the button, 0.4 of its height.
    const int bx = 76, by = 0, bw = 24, bh = 24;
    // With bx 76, bw 24 and bh 24: arrowX = 76 + 12 = 88, and arrowY = 0 + (int) 9.6 = 9.
    const int arrowX = bx + bw / 2, arrowY = by + (int) (bh * 0.4f);

    for (const bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        // The enabled and disabled states are drawn with the button not pressed. Only the arrow's
        // opacity is expected to follow the enabled state.
        const auto image = render (100, 24, [&] (juce::Graphics& g) { look.drawComboBox (g, 100, 24, false, bx, by, bw, bh, box); });

        // Column 0 is a one-pixel outline and column 1 is already background, in both states.
        EXPECT_EQ (image.getPixelAt (0, 12), outline);
        EXPECT_EQ (image.getPixelAt (1, 12), background) << "never the 2-pixel focus frame";
        EXPECT_EQ (image.getPixelAt (40, 12), background);

        const auto arrow = image.getPixelAt (arrowX, arrowY);
        // The arrow is the outline blended over the background at full alpha when enabled and at
        // 0.3 when disabled. Red and green are compared within 2 to absorb antialiasing and
        // rounding.
        const auto expected = background.overlaidWith (outline.withMultipliedAlpha (enabled ? 1.0f : 0.3f));
        EXPECT_NEAR (arrow.getRed(), expected.getRed(), 2) << enabled;
        EXPECT_NEAR (arrow.getGreen(), expected.getGreen(), 2) << enabled;
    }
    box.setLookAndFeel (nullptr);
}

TEST (DemoLook, TickBoxIsAlwaysAtTheSamePlace)
{
    DemoLook look;
    juce::ToggleButton toggle;
    // Ticked and moved pass different bounds and different enabled, highlighted and down flags,
    // yet must render alike. So the box's place and size depend on none of those arguments.
    const auto ticked = render (40, 40, [&] (juce::Graphics& g) { look.drawTickBox (g, toggle, 30, 30, 5, 5, true, true, false, false); });
    const auto moved = render (40, 40, [&] (juce::Graphics& g) { look.drawTickBox (g, toggle, 0, 0, 40, 40, true, false, true, true); });
    const auto unticked = render (40, 40, [&] (juce::Graphics& g) { look.drawTickBox (g, toggle, 30, 30, 5, 5, false, true, false, false); });

    EXPECT_TRUE (sameImages (ticked, moved));
    // (12, 12) lies inside the fixed box: black when ticked, white when not. (30, 30) lies outside
    // it, and (3, 13) falls on its outline even when unticked.
    EXPECT_EQ (ticked.getPixelAt (12, 12), juce::Colours::black);
    EXPECT_EQ (unticked.getPixelAt (12, 12), juce::Colours::white);
    EXPECT_EQ (ticked.getPixelAt (30, 30), juce::Colours::white);
    EXPECT_NE (unticked.getPixelAt (3, 13), juce::Colours::white) << "the box outline";
}

TEST (DemoLook, PopupMenuBackgroundDrawsNothing)
{
    DemoLook look;
    // An empty draw gives the reference image, white everywhere.
    const auto blank = render (30, 30, [] (juce::Graphics&) {});
    const auto menu = render (30, 30, [&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 30, 30); });
    EXPECT_TRUE (sameImages (blank, menu));
}

TEST (DemoLook, ButtonFillIgnoresTheBaseColour)
{
    DemoLook look;
    juce::TextButton button;
    button.setSize (60, 25);

    // Red and blue base colours at the same size must give identical pixels inside the outline.
    const auto red = render (60, 25, [&] (juce::Graphics& g) { look.drawButtonBackground (g, button, juce::Colours::red, false, false); });
    const auto blue = render (60, 25, [&] (juce::Graphics& g) { look.drawButtonBackground (g, button, juce::Colours::blue, false, false); });

    // Inside the outline the gradient runs from light grey at the bottom to
    // white at the top, whatever the colour.
    EXPECT_EQ (red.getPixelAt (30, 12), blue.getPixelAt (30, 12));
    EXPECT_GT (red.getPixelAt (30, 3).getBrightness(), red.getPixelAt (30, 21).getBrightness());
    // Near the bottom the red channel is within 4 of 0xe6, the light grey end of the gradient.
    EXPECT_NEAR (red.getPixelAt (30, 22).getRed(), 0xe6, 4);

    // The dark outline is drawn at the top-left corner area's edge.
    EXPECT_LT (red.getPixelAt (30, 0).getBrightness(), 0.95f);

    // A tiny button draws nothing.
    juce::TextButton tiny;
    // A 1 by 1 button, even with the highlighted and down flags set, must leave the 4 by 4 image
    // identical to an untouched one.
    tiny.setSize (1, 1);
    const auto none = render (4, 4, [&] (juce::Graphics& g) { look.drawButtonBackground (g, tiny, juce::Colours::red, true, true); });
    EXPECT_TRUE (sameImages (none, render (4, 4, [] (juce::Graphics&) {})));
}

} // namespace
