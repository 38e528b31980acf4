/*
 * Builds the demo window's controls, result labels and icon, lays them out with nested FlexBoxes
 * plus fixed offsets, and routes user actions to the audio engine. A file arrives by drop or
 * through the Load chooser. Both paths stop and rewind playback and then go through load, which
 * hands the file to the engine and shows the outcome. updateResultDisplay combines the engine's
 * results with the genre selector's text, so it runs after a load and on every genre change, but
 * only once hasResults is set. The play button's text follows the engine through
 * transportStateChanged and after each click.
 */
#include "app/MainComponent.h"

#include "app/VersionText.h"

#include "VelornIcon.h"

#include <cmath>

namespace {

// Shown both for a dropped file with a rejected extension and for a file the engine reports as
// unreadable.
const char* const unsupportedText = "Unsupported file format!";

} // namespace

juce::StringArray getSupportedExtensions()
{
    // Lower case with the leading dot, in the form getFileExtension returns; loadButtonClicked
    // turns each into a wildcard such as "*.wav".
    return { ".wav", ".aiff", ".aif", ".mp3", ".wma" };
}

bool isSupportedAudioFile (const juce::File& file)
{
    // The true argument ignores case, so "SONG.WAV" gives ".WAV", which matches ".wav"; a file
    // without an extension gives an empty text, which is not in the list.
    return getSupportedExtensions().contains (file.getFileExtension(), true);
}

juce::Image loadIconImage()
{
    // With false the stream reads the embedded bytes in place rather than keeping its own copy.
    juce::MemoryInputStream stream (VelornIcon::icon_png, (size_t) VelornIcon::icon_pngSize, false);
    juce::PNGImageFormat png;
    return png.decodeImage (stream);
}

MainComponent::MainComponent()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    addAndMakeVisible (playButton);
    // Stays disabled until a load: filesDropped enables it when load succeeds, loadButtonClicked
    // after any browse.
    playButton.setEnabled (false);
    playButton.onClick = [this] { playButtonClicked(); };

    addAndMakeVisible (genreSelector);
    genreSelector.setTextWhenNothingSelected ("Select genre...");
    // IDs start at 1 because 0 means nothing selected, which updateResultDisplay turns into
    // "general"; these texts are also compared there, so renaming an item needs the same change
    // there.
    genreSelector.addItem ("general", 1);
    genreSelector.addItem ("electronic", 2);
    genreSelector.addListener (this);

    addAndMakeVisible (keyLabel1);
    keyLabel1.setText ("Drop an audio file to start analysis!", juce::dontSendNotification);
    keyLabel1.setFont (juce::Font (15.0f, juce::Font::plain));
    keyLabel1.setJustificationType (juce::Justification::centred);
    keyLabel1.setEditable (false);

    // Added hidden; only updateResultDisplay shows the second and third ranks.
    addChildComponent (keyLabel2);
    keyLabel2.setFont (juce::Font (20.0f, juce::Font::plain));
    addChildComponent (keyLabel3);
    keyLabel3.setFont (juce::Font (20.0f, juce::Font::plain));

    addAndMakeVisible (loadButton);
    loadButton.setButtonText ("Load");
    loadButton.onClick = [this] { loadButtonClicked(); };

    addAndMakeVisible (tuningLabel);
    tuningLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    tuningLabel.setJustificationType (juce::Justification::centred);
    tuningLabel.setEditable (false);

    titleLabel.setFont (juce::Font (24.0f, juce::Font::plain));
    titleLabel.setText (getVersionText(), juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    subtitleLabel.setText ("SDK Demo", juce::dontSendNotification);
    subtitleLabel.setFont (juce::Font (24.0f, juce::Font::plain));
    addAndMakeVisible (subtitleLabel);

    creditLabel.setText ("Key and tuning estimation", juce::dontSendNotification);
    creditLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    addAndMakeVisible (creditLabel);

    // An opaque overlay paints the picture's alpha in black: a silhouette.
    iconDrawable.setImage (loadIconImage());
    iconDrawable.setOverlayColour (juce::Colour (0xff000000));
    addAndMakeVisible (iconDrawable);

    // The engine's transport notifications arrive in transportStateChanged.
    audioEngine.addListener (this);
    // Done last because setSize triggers resized, which needs every child in place.
    setSize (300, 300);
}

void MainComponent::paint (juce::Graphics& g)
{
    // Runs from white at the bottom-left corner to light grey at the top-right.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffffff), 0.0f, (float) getHeight(),
                                             juce::Colour (0xffeaeaea), (float) getWidth(), 0.0f, false));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}

void MainComponent::resized()
{
    using Item = juce::FlexItem;
    // Measured from the label's own text and font and rounded up, so the title column is never
    // narrower than the version text; the subtitle is then placed right after it.
    const float titleWidth = std::ceil (titleLabel.getFont().getStringWidthFloat (titleLabel.getText()));

    juce::FlexBox title;
    title.flexDirection = juce::FlexBox::Direction::column;
    title.items.add (Item (titleLabel).withWidth (titleWidth).withFlex (1.0f));
    title.items.add (Item (creditLabel).withFlex (1.0f));

    juce::FlexBox header;
    header.flexDirection = juce::FlexBox::Direction::row;
    header.items.add (Item (iconDrawable).withWidth (55.0f));
    header.items.add (Item().withWidth (10.0f));
    header.items.add (Item (title).withWidth (250.0f));

    juce::FlexBox controls;
    controls.flexDirection = juce::FlexBox::Direction::row;
    controls.items.add (Item (loadButton).withWidth (60.0f));
    controls.items.add (Item().withWidth (20.0f));
    controls.items.add (Item (genreSelector).withFlex (1.0f));
    controls.items.add (Item().withWidth (20.0f));
    controls.items.add (Item (playButton).withWidth (60.0f));

    juce::FlexBox keys;
    keys.flexDirection = juce::FlexBox::Direction::column;
    for (auto* label : { &keyLabel1, &keyLabel2, &keyLabel3 })
        keys.items.add (Item (*label).withFlex (1.0f));

    juce::FlexBox resultRow;
    resultRow.flexDirection = juce::FlexBox::Direction::row;
    resultRow.items.add (Item (tuningLabel).withWidth (100.0f));
    resultRow.items.add (Item (keys).withWidth (200.0f));
    resultRow.items.add (Item().withFlex (1.0f));

    juce::FlexBox top;
    top.flexDirection = juce::FlexBox::Direction::column;
    top.items.add (Item (header).withHeight (70.0f));
    top.items.add (Item().withHeight (10.0f));
    top.items.add (Item (controls).withHeight (25.0f));
    top.items.add (Item().withHeight (40.0f));
    top.items.add (Item (resultRow).withHeight (30.0f));
    top.items.add (Item().withHeight (10.0f));

    // Fills currentBounds for every item, nested boxes included, which the steps below read; the
    // margin is 10 pixels on each side.
    top.performLayout (getLocalBounds().reduced (10).toFloat());

    // Fixed adjustments on top of the flex layout.
    const auto icon = header.items[0].currentBounds;
    const auto headerBounds = top.items[0].currentBounds;
    const auto controlsBounds = top.items[2].currentBounds;
    const auto tuningBounds = resultRow.items[0].currentBounds;
    const auto keysBounds = resultRow.items[1].currentBounds;
    const auto second = keys.items[1].currentBounds;
    const auto third = keys.items[2].currentBounds;

    // The box is 10 wider and shifted 5 left and up; the height works out to the item's own
    // height, clamped at 0. E.g. a 55 by 70 item at (10, 10) gives a 65 by 70 box at (5, 5).
    const float iconWidth = juce::jmax (0.0f, icon.getWidth() + 10.0f);
    const float iconHeight = juce::jmax (0.0f, juce::jmax (0.0f, icon.getHeight() + 10.0f) - 10.0f);
    iconDrawable.setBoundingBox (juce::Rectangle<float> (icon.getX() - 5.0f, icon.getY() - 5.0f, iconWidth, iconHeight));

    // With the 10-pixel margin the header's top is 10, so y is 3 - 10 = -7 and the height is 70;
    // the width is the whole component's.
    subtitleLabel.setBounds (titleLabel.getX() + titleLabel.getWidth() + 2,
                             juce::roundToInt (3.0f - headerBounds.getY()),
                             getWidth(),
                             juce::roundToInt (headerBounds.getHeight()));

    // Placed outside the keys column: x is the tuning column's, y is 25 + 90 = 115 for the
    // 25-pixel controls row, and its size is the controls row's width by 33.
    keyLabel1.setBounds (juce::roundToInt (tuningBounds.getX()),
                         juce::roundToInt (controlsBounds.getHeight() + 90.0f),
                         juce::roundToInt (controlsBounds.getWidth()),
                         juce::roundToInt (controlsBounds.getHeight() + 8.0f));

    // With the tuning column at x 10 and 100 wide, the keys column starts at 110 and is 200 wide,
    // so keysX is 110 + 100 - 10 = 200; ranks 2 and 3 move up by 15 and 5 and gain 8 pixels of
    // height.
    const int keysX = juce::roundToInt (keysBounds.getX() + keysBounds.getWidth() / 2.0f - 10.0f);
    keyLabel2.setBounds (keysX, juce::roundToInt (second.getY()) - 15,
                         juce::roundToInt (second.getWidth()), juce::roundToInt (second.getHeight() + 8.0f));
    keyLabel3.setBounds (keysX, juce::roundToInt (third.getY()) - 5,
                         juce::roundToInt (third.getWidth()), juce::roundToInt (third.getHeight() + 8.0f));
}

// Every file drag is taken, and filesDropped refuses what it does not
// analyse: the framework asks again only when the component under the
// pointer changes, and forgets a refusal only when a target took the drop,
// so a refused drop would leave later drops on the window without a target.
bool MainComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void MainComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first dropped file is used.
    const juce::File file (files[0]);

    if (! isSupportedAudioFile (file))
    {
        // Returns before touching playback, so the current file and its results stay as they were.
        keyLabel1.setText (unsupportedText, juce::dontSendNotification);
        return;
    }

    // The same stop and rewind as loadButtonClicked; Play is enabled for any file the engine did
    // not refuse, an unreadable one included.
    audioEngine.stop();
    audioEngine.setPosition (0.0);
    if (load (file))
        playButton.setEnabled (true);
}

// Also fired by the setSelectedId in updateResultDisplay; running it again only sets the same
// texts.
void MainComponent::comboBoxChanged (juce::ComboBox*)
{
    updateResultDisplay();
}

void MainComponent::transportStateChanged()
{
    updatePlayButtonText();
}

void MainComponent::playButtonClicked()
{
    // The text changes at once instead of waiting for the engine's notification.
    audioEngine.togglePlayback();
    updatePlayButtonText();
}

void MainComponent::loadButtonClicked()
{
    audioEngine.stop();
    audioEngine.setPosition (0.0);
    // Resets the text to "Play" before the chooser opens.
    updatePlayButtonText();

    juce::StringArray patterns;
    for (const auto& extension : getSupportedExtensions())
        patterns.add ("*" + extension);

    // The filter joins the wildcards as "*.wav;*.aiff;*.aif;*.mp3;*.wma"; true asks for the native
    // dialog.
    juce::FileChooser chooser ("Please select an audio file...",
                               juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                               patterns.joinIntoString (";"), true);

    // Blocks until a file is chosen or the dialog is cancelled; load's result is not used here.
    if (chooser.browseForFileToOpen())
        load (chooser.getResult());

    // Enabled even after a cancel or a refusal.
    playButton.setEnabled (true);
}

bool MainComponent::load (const juce::File& file)
{
    const auto outcome = audioEngine.loadFile (file);
    // A refusal leaves the screen and hasResults unchanged.
    if (outcome == AudioEngine::LoadResult::refused)
        return false;

    // The framework reads the X connection only when its socket has data; a
    // round trip made while the analysis window closes can take the expose
    // event for the area it covered into the client's queue, where it waits
    // for further input when the analysis ran from a queued message (a
    // drop). So the window is painted again here.
    repaint();

    // Set for unreadable files too, so a later genre change replaces the message below with
    // whatever results the engine holds.
    hasResults = true;

    if (outcome == AudioEngine::LoadResult::unreadable)
    {
        // The results are empty and nothing is loaded: show the message
        // instead of the ranks of an empty result.
        keyLabel1.setText (unsupportedText, juce::dontSendNotification);
        keyLabel2.setVisible (false);
        keyLabel3.setVisible (false);
        tuningLabel.setText ({}, juce::dontSendNotification);
        // True because the engine did take the file.
        return true;
    }

    updateResultDisplay();
    return true;
}

void MainComponent::updateResultDisplay()
{
    // Before the first load the selector can change without touching the labels.
    if (! hasResults)
        return;

    // A user who never chose a genre gets "general".
    if (genreSelector.getSelectedId() == 0)
        genreSelector.setSelectedId (1);

    // Replaces the 15-point prompt font and is never set back, so a later unsupported-file message
    // appears in this font.
    keyLabel1.setFont (juce::Font (30.0f, juce::Font::bold));

    const auto& results = audioEngine.getResults();
    const auto genre = genreSelector.getText();

    // Matched by item text; any other text leaves the key labels as they were.
    if (genre == "general")
    {
        keyLabel1.setText ("1. " + results.general1, juce::dontSendNotification);
        keyLabel2.setText ("2.   " + results.general2, juce::dontSendNotification);
        keyLabel3.setText ("3.   " + results.general3, juce::dontSendNotification);
    }
    else if (genre == "electronic")
    {
        keyLabel1.setText ("1. " + results.electronic1, juce::dontSendNotification);
        keyLabel2.setText ("2.   " + results.electronic2, juce::dontSendNotification);
        keyLabel3.setText ("3.   " + results.electronic3, juce::dontSendNotification);
    }

    // One decimal, e.g. 440.04 gives "A4 @ 440.0 Hz".
    tuningLabel.setText ("A4 @ " + juce::String::formatted ("%.1f", (double) results.tuningFrequency) + " Hz",
                         juce::dontSendNotification);

    keyLabel2.setVisible (true);
    keyLabel3.setVisible (true);
}

void MainComponent::updatePlayButtonText()
{
    // Reflects the engine's state at the moment of the call.
    playButton.setButtonText (audioEngine.isPlaying() ? "Stop" : "Play");
}
