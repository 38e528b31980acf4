/*
 * Draws the program's controls in flat greys on top of the framework's V2 look. The constructor
 * stores colours that later drawing reads back through findColour, so the combo box and progress
 * bar follow them. Button backgrounds take their fill from fixed greys and use the passed colour
 * only for how strong the strokes are. Toggle buttons place their text past a fixed tick box, and
 * progress bars hand unknown or finished progress back to the V2 drawing.
 */
#include "app/DemoLook.h"

// Colours set on this look are found by every component that uses it; colours not set here, such
// as the progress bar background, stay as the base look provides them.
DemoLook::DemoLook()
{
    setColour (juce::Label::textColourId, juce::Colour (0xff4b4b4b));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xff333333));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff333333));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xffe6e6e6));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0xffe6e6e6));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff969696));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff969696));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffe6e6e6));
    setColour (juce::ComboBox::buttonColourId, juce::Colour (0xff969696));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff969696));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff969696));
}

void DemoLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Alpha is scaled by 0.9 when enabled and 0.5 when disabled; with brightness it sets the
    // strength of the two strokes below.
    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                      .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    // Pressing moves the colour further than hovering does, contrasting it by 0.2 instead of 0.1.
    if (shouldDrawButtonAsDown)
        baseColour = baseColour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (0.1f);

    const float width = (float) button.getWidth() - 1.0f;
    const float height = (float) button.getHeight() - 1.0f;
    // A button one pixel or less across in either direction draws nothing; the negated test also
    // stops a NaN size.
    if (! (width > 0.0f && height > 0.0f))
        return;

    const float cornerSize = 4.0f;
    const bool flatOnLeft = button.isConnectedOnLeft();
    const bool flatOnRight = button.isConnectedOnRight();
    const bool flatOnTop = button.isConnectedOnTop();
    const bool flatOnBottom = button.isConnectedOnBottom();

    juce::Path outline;
    // The path sits half a pixel in, so one-pixel strokes fall on whole pixels; a corner is
    // rounded only when neither side it touches is connected, so a button connected on its left
    // gets square top-left and bottom-left corners.
    outline.addRoundedRectangle (0.5f, 0.5f, width, height, cornerSize, cornerSize,
                                 ! (flatOnLeft || flatOnTop), ! (flatOnRight || flatOnTop),
                                 ! (flatOnLeft || flatOnBottom), ! (flatOnRight || flatOnBottom));

    // The fill is the same light gradient on every button; the base colour
    // only sets the strength of the two strokes.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe6e6e6), width * 0.5f, height,
                                             juce::Colour (0xffffffff), width * 0.5f, 0.0f, false));
    g.fillPath (outline);

    const float alpha = baseColour.getFloatAlpha();
    const float brightness = baseColour.getBrightness();

    // The highlight grows with the square of brightness: an opaque, fully bright colour on an
    // enabled button that is not pressed or hovered gives 0.4 × 0.9 × 1 × 1 = 0.36 alpha. It is
    // the outline moved down a pixel and scaled vertically by (height − 1.6) / height, 21.4 / 23
    // for a button 24 high.
    g.setColour (juce::Colours::white.withAlpha (0.4f * alpha * brightness * brightness));
    g.strokePath (outline, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (height - 1.6f) / height));

    // The dark outline depends on alpha only: 0.36 for that same enabled button, 0.2 when
    // disabled.
    g.setColour (juce::Colours::black.withAlpha (0.4f * alpha));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void DemoLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The font is at most 15 high and three quarters of the button height, the tick box a tenth
    // wider: a 16-pixel button gives a 12 font and a 13.2 box, so the text starts at 13 + 5 = 18
    // pixels.
    const float fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const float tickWidth = fontSize * 1.1f;

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // The tick box leaves its own colour behind, and the text is drawn in it.
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // Opacity drops only after the tick box is drawn, so a disabled button dims its text but not
    // its box.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 5).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void DemoLook::drawTickBox (juce::Graphics& g, juce::Component&, float, float, float, float,
                            bool ticked, bool, bool, bool)
{
    // The box is a 20-pixel square at (3, 3) whatever position and size are passed; a tick is a
    // black 10-pixel square at its centre.
    g.setColour (juce::Colour (0xff969696));
    g.drawRoundedRectangle (3.0f, 3.0f, 20.0f, 20.0f, 4.0f, 1.0f);

    if (ticked)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (8, 8, 10, 10, 1);
        g.fillRect (8, 8, 10, 10);
    }
}

void DemoLook::drawPopupMenuBackground (juce::Graphics&, int, int)
{
}

void DemoLook::drawComboBox (juce::Graphics& g, int width, int height, bool,
                             int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    // A focused, enabled box gets a 2-pixel frame in the button colour; any other gets a 1-pixel
    // outline.
    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (0.0f, 0.0f, (float) width, (float) height, 1.0f);
    }

    const float arrowX = 0.3f;
    const float arrowH = 0.2f;
    const float x = (float) buttonX, y = (float) buttonY, w = (float) buttonW, h = (float) buttonH;

    juce::Path arrows;
    // Both triangles span 30% to 70% of the button width: the upper points up from 45% to 25% of
    // its height, the lower down from 55% to 75%, so a 20-pixel-high button puts them at y + 9 to
    // y + 5 and y + 11 to y + 15.
    arrows.addTriangle (x + w * 0.5f, y + h * (0.45f - arrowH),
                        x + w * (1.0f - arrowX), y + h * 0.45f,
                        x + w * arrowX, y + h * 0.45f);
    arrows.addTriangle (x + w * 0.5f, y + h * (0.55f + arrowH),
                        x + w * (1.0f - arrowX), y + h * 0.55f,
                        x + w * arrowX, y + h * 0.55f);

    // Disabled arrows keep 30% of their colour's alpha.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

void DemoLook::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                double progress, const juce::String& textToShow)
{
    // Unknown (negative) and complete progress keep the framework's stripes.
    if (progress < 0.0 || progress >= 1.0)
    {
        juce::LookAndFeel_V2::drawProgressBar (g, bar, width, height, progress, textToShow);
        return;
    }

    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.fillAll (background);
    g.setColour (foreground);
    // The bar fills inside a one-pixel border and is clamped to width − 2: at 0.25 progress a
    // 202-pixel bar fills 50 pixels from x = 1.
    const int filled = juce::jmax (0, juce::jmin (juce::roundToInt (progress * (width - 2)), width - 2));
    g.fillRect (1, 1, filled, height - 2);

    if (textToShow.isNotEmpty())
    {
        // The text may lie over either colour, so its colour is chosen to contrast with both.
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont ((float) height * 0.6f);
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}
