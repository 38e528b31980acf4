// The main component: controls at start, layout, accepted files, results
// display, cancel, refused second load, the "Load" dialog and playback.
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "app/VersionText.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestAudio.h"

#include <cmath>

// Reaches the component's controls, engine and result flag by member name. It holds a reference,
// so it must not outlive its MainComponent. clickPlay and clickLoad call the onClick handlers
// directly, which runs them even on a disabled button. drop uses a fixed position of 10, 10.
struct MainComponentProbe
{
    MainComponent& c;

    juce::TextButton& play() { return c.playButton; }
    juce::TextButton& load() { return c.loadButton; }
    juce::ComboBox& genre() { return c.genreSelector; }
    juce::Label& key1() { return c.keyLabel1; }
    juce::Label& key2() { return c.keyLabel2; }
    juce::Label& key3() { return c.keyLabel3; }
    juce::Label& tuning() { return c.tuningLabel; }
    juce::Label& title() { return c.titleLabel; }
    juce::Label& subtitle() { return c.subtitleLabel; }
    juce::Label& credit() { return c.creditLabel; }
    juce::DrawableImage& icon() { return c.iconDrawable; }
    AudioEngine& engine() { return c.audioEngine; }
    bool hasResults() const { return c.hasResults; }
    void clickPlay() { c.playButton.onClick(); }
    void clickLoad() { c.loadButton.onClick(); }
    void drop (const juce::StringArray& files) { c.filesDropped (files, 10, 10); }
};

namespace {

using apptest::dispatchPending;
using apptest::dispatchUntil;
using apptest::tuningText;

class MainComponentTest : public ::testing::Test
{
protected:
    // 530 by 220 is the window size whose child bounds LayoutAtTheSmallestWindow checks.
    void SetUp() override { component.setSize (530, 220); }

    void TearDown() override
    {
        // Change messages of this test must not reach the next one.
        dispatchPending();
    }

    // Returns the file even if writing failed. The failure is only a non-fatal expectation, so the
    // test carries on and fails later on the missing audio.
    juce::File makeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (testaudio::writeWav (file, audio, rate));
        return file;
    }

    juce::File makeChordWav (const juce::String& name, std::initializer_list<double> chord, double seconds = 3.0)
    {
        // Written at 44100 Hz with (int) (44100 * seconds) samples, which is 132300 for the
        // default 3.0 seconds.
        return makeWav (name, apptest::makeChord (2, (int) (44100 * seconds), 44100, chord), 44100);
    }

    // Members are destroyed in reverse order, so the component goes before the temporary folder
    // holding the files it loaded.
    testaudio::TempFolder folder;
    MainComponent component;
    // Declared after component, so the reference binds to an already constructed object.
    MainComponentProbe probe { component };
};

TEST_F (MainComponentTest, ControlsAtStart)
{
    EXPECT_EQ (probe.play().getName(), "Play");
    EXPECT_EQ (probe.play().getTooltip(), "Play");
    EXPECT_EQ (probe.play().getButtonText(), "Play");
    EXPECT_FALSE (probe.play().isEnabled());
    EXPECT_TRUE (probe.play().isVisible());

    EXPECT_EQ (probe.load().getName(), "");
    EXPECT_EQ (probe.load().getButtonText(), "Load");
    EXPECT_TRUE (probe.load().isEnabled());
    EXPECT_TRUE (probe.load().isVisible());

    // Id 0 means nothing is selected, so the placeholder text shows. The two items are numbered
    // from 1.
    EXPECT_EQ (probe.genre().getSelectedId(), 0);
    EXPECT_EQ (probe.genre().getTextWhenNothingSelected(), "Select genre...");
    ASSERT_EQ (probe.genre().getNumItems(), 2);
    EXPECT_EQ (probe.genre().getItemText (0), "general");
    EXPECT_EQ (probe.genre().getItemId (0), 1);
    EXPECT_EQ (probe.genre().getItemText (1), "electronic");
    EXPECT_EQ (probe.genre().getItemId (1), 2);

    EXPECT_EQ (probe.key1().getText(), "Drop an audio file to start analysis!");
    EXPECT_TRUE (probe.key1().isVisible());
    EXPECT_FLOAT_EQ (probe.key1().getFont().getHeight(), 15.0f);
    EXPECT_FALSE (probe.key1().getFont().isBold());
    EXPECT_EQ (probe.key1().getJustificationType(), juce::Justification::centred);
    EXPECT_FALSE (probe.key1().isEditable());

    EXPECT_FALSE (probe.key2().isVisible());
    EXPECT_FALSE (probe.key3().isVisible());
    // key2 is hidden at start but already a child of the component.
    EXPECT_EQ (probe.key2().getParentComponent(), &component);
    EXPECT_FLOAT_EQ (probe.key2().getFont().getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (probe.key3().getFont().getHeight(), 20.0f);

    EXPECT_TRUE (probe.tuning().isVisible());
    EXPECT_EQ (probe.tuning().getText(), "");
    EXPECT_FLOAT_EQ (probe.tuning().getFont().getHeight(), 15.0f);
    EXPECT_EQ (probe.tuning().getJustificationType(), juce::Justification::centred);

    EXPECT_EQ (probe.title().getText(), getVersionText());
    EXPECT_FLOAT_EQ (probe.title().getFont().getHeight(), 24.0f);
    EXPECT_EQ (probe.subtitle().getText(), "SDK Demo");
    EXPECT_FLOAT_EQ (probe.subtitle().getFont().getHeight(), 24.0f);
    EXPECT_TRUE (probe.credit().isVisible());
    EXPECT_TRUE (probe.icon().isVisible());
    EXPECT_EQ (probe.icon().getOverlayColour(), juce::Colour (0xff000000));

    EXPECT_FALSE (probe.hasResults());
    // No look is set on the component itself, so its look resolves to the process-wide default.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &component.getLookAndFeel());
}

TEST_F (MainComponentTest, SizeAtConstruction)
{
    MainComponent fresh;
    // Without the fixture's resize, a fresh component starts at 300 by 300.
    EXPECT_EQ (fresh.getWidth(), 300);
    EXPECT_EQ (fresh.getHeight(), 300);
}

TEST_F (MainComponentTest, EmbeddedIconDecodes)
{
    const auto image = loadIconImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 136);
    EXPECT_EQ (image.getHeight(), 136);
    EXPECT_TRUE (image.hasAlphaChannel());
}

TEST_F (MainComponentTest, LayoutAtTheSmallestWindow)
{
    // The title's width is its text width in its own font, rounded up. The subtitle's x then
    // follows as 75 + titleWidth + 2.
    const int titleWidth = (int) std::ceil (probe.title().getFont().getStringWidthFloat (probe.title().getText()));

    struct Expected { const char* name; juce::Component* child; juce::Rectangle<int> bounds; };
    // In the 530-wide window, the load button spans 10 to 70, the selector 90 to 440 and play 460
    // to 520. That leaves 20-pixel gaps and a 10-pixel margin at each side, which keyLabel1's 10
    // to 520 repeats.
    const Expected table[] = {
        { "titleLabel",    &probe.title(),    { 75, 10, titleWidth, 35 } },
        { "creditLabel",   &probe.credit(),   { 75, 45, 250, 35 } },
        { "subtitleLabel", &probe.subtitle(), { 75 + titleWidth + 2, -7, 530, 70 } },
        { "loadButton",    &probe.load(),     { 10, 90, 60, 25 } },
        { "genreSelector", &probe.genre(),    { 90, 90, 350, 25 } },
        { "playButton",    &probe.play(),     { 460, 90, 60, 25 } },
        { "keyLabel1",     &probe.key1(),     { 10, 115, 510, 33 } },
        { "tuningLabel",   &probe.tuning(),   { 10, 155, 100, 30 } },
        { "keyLabel2",     &probe.key2(),     { 200, 150, 200, 18 } },
        { "keyLabel3",     &probe.key3(),     { 200, 170, 200, 18 } },
    };
    for (const auto& row : table)
        EXPECT_EQ (row.child->getBounds(), row.bounds) << row.name;

    // The picture is scaled to its bounding box, not shown at 136 by 136.
    EXPECT_EQ (probe.icon().getBoundingBox(), juce::Parallelogram<float> (juce::Rectangle<float> (5.0f, 5.0f, 65.0f, 70.0f)));
    // The icon's own 136 by 136 rectangle is mapped through the drawable's transform. The result
    // must be 65 by 70, so the picture is stretched unevenly rather than kept square.
    const auto drawn = juce::Rectangle<float> (136.0f, 136.0f).transformedBy (probe.icon().getTransform());
    EXPECT_NEAR (drawn.getWidth(), 65.0f, 1.0e-3f);
    EXPECT_NEAR (drawn.getHeight(), 70.0f, 1.0e-3f);
}

TEST_F (MainComponentTest, AcceptedExtensions)
{
    EXPECT_EQ (getSupportedExtensions(), juce::StringArray ({ ".wav", ".aiff", ".aif", ".mp3", ".wma" }));

    struct Case { const char* path; bool accepted; };
    // Matching ignores case (.WAV, .Aiff, .WMA) and looks only at the last extension, so
    // song.wav.txt is refused. A file named just .wav is accepted, while a dotted directory lends
    // nothing to an extensionless file inside it.
    const Case cases[] = {
        { "/music/song.wav", true },   { "/music/song.WAV", true },  { "/music/song.Aiff", true },
        { "/music/song.aif", true },   { "/music/song.mp3", true },  { "/music/song.WMA", true },
        { "/music/song.flac", false }, { "/music/song.ogg", false }, { "/music/song", false },
        { "/music/Music.d/song", false }, { "/music/song.wav.txt", false }, { "/music/.wav", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSupportedAudioFile (juce::File (c.path)), c.accepted) << c.path;
}

// Every file drag is taken; the drop itself refuses what is not analysed,
// judged by the first file alone.
TEST_F (MainComponentTest, EveryFileDragIsTakenAndTheFirstFileCounts)
{
    EXPECT_TRUE (component.isInterestedInFileDrag ({ "/a/x.wav", "/a/y.flac" }));
    EXPECT_TRUE (component.isInterestedInFileDrag ({ "/a/y.flac", "/a/x.wav" }));
    EXPECT_TRUE (component.isInterestedInFileDrag ({ "/a/notes.txt" }));

    const auto good = makeChordWav ("chord.wav", { 220.0, 261.63, 329.63 }, 1.0);
    // The flac path comes first and is never written. The valid wav after it does not rescue the
    // drop.
    probe.drop ({ folder.file ("song.flac").getFullPathName(), good.getFullPathName() });
    EXPECT_EQ (probe.key1().getText(), "Unsupported file format!");
    EXPECT_FALSE (probe.hasResults());
    EXPECT_FALSE (probe.play().isEnabled());
}

TEST_F (MainComponentTest, DroppedFileWithOtherExtensionIsRefused)
{
    probe.drop ({ folder.file ("song.flac").getFullPathName() });
    // After a refusal the labels keep their start layout: key1 keeps its 15-point font, the ranks
    // stay hidden and the tuning stays empty.
    EXPECT_EQ (probe.key1().getText(), "Unsupported file format!");
    EXPECT_FLOAT_EQ (probe.key1().getFont().getHeight(), 15.0f);
    EXPECT_FALSE (probe.key2().isVisible());
    EXPECT_EQ (probe.tuning().getText(), "");
    EXPECT_FALSE (probe.play().isEnabled());
    EXPECT_FALSE (probe.hasResults());
}

TEST_F (MainComponentTest, AnalysisFillsTheLabels)
{
    const auto file = makeChordWav ("chord.wav", { 220.0, 261.63, 329.63 });
    // Reference results from the engine's own analysis of the same file. The ASSERT rejects a
    // chord that yields no key, which would make the label checks meaningless.
    const auto expected = apptest::analyseWithEngine (file, 4096);
    ASSERT_TRUE (expected.general1.isNotEmpty());

    // Only the first file is analysed; other.wav does not even exist.
    probe.drop ({ file.getFullPathName(), folder.file ("other.wav").getFullPathName() });

    // A drop made with no genre chosen selects id 1, general.
    EXPECT_EQ (probe.genre().getSelectedId(), 1);
    EXPECT_EQ (probe.key1().getText(), "1. " + expected.general1);
    // Ranks 2 and 3 have three spaces after the number, rank 1 has one.
    EXPECT_EQ (probe.key2().getText(), "2.   " + expected.general2);
    EXPECT_EQ (probe.key3().getText(), "3.   " + expected.general3);
    EXPECT_EQ (probe.tuning().getText(), tuningText (expected.tuningFrequency));
    EXPECT_TRUE (probe.key1().getFont().isBold());
    EXPECT_FLOAT_EQ (probe.key1().getFont().getHeight(), 30.0f);
    EXPECT_TRUE (probe.key2().isVisible());
    EXPECT_TRUE (probe.key3().isVisible());
    EXPECT_TRUE (probe.play().isEnabled());
    EXPECT_EQ (probe.play().getButtonText(), "Play");

    // The selection's asynchronous notification redraws the same.
    dispatchPending();
    EXPECT_EQ (probe.key1().getText(), "1. " + expected.general1);
}

TEST_F (MainComponentTest, SwitchingTheGenreSwitchesTheKeys)
{
    const auto file = makeChordWav ("chord.wav", { 261.63, 311.13, 392.0, 466.16 });
    const auto expected = apptest::analyseWithEngine (file, 4096);
    probe.drop ({ file.getFullPathName() });
    dispatchPending();

    // sendNotificationSync runs the selector's change handler before setSelectedId returns, so the
    // labels can be checked at once.
    probe.genre().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (probe.key1().getText(), "1. " + expected.electronic1);
    EXPECT_EQ (probe.key2().getText(), "2.   " + expected.electronic2);
    EXPECT_EQ (probe.key3().getText(), "3.   " + expected.electronic3);
    EXPECT_EQ (probe.tuning().getText(), tuningText (expected.tuningFrequency));

    probe.genre().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (probe.key1().getText(), "1. " + expected.general1);
    EXPECT_EQ (probe.key2().getText(), "2.   " + expected.general2);
    EXPECT_EQ (probe.key3().getText(), "3.   " + expected.general3);
}

TEST_F (MainComponentTest, GenreChosenBeforeTheFirstLoadIsKept)
{
    // A genre chosen before any results leaves the start text alone, and the later drop keeps that
    // choice instead of resetting it to 1.
    probe.genre().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (probe.key1().getText(), "Drop an audio file to start analysis!");

    const auto file = makeChordWav ("chord.wav", { 293.66, 369.99, 440.0 });
    const auto expected = apptest::analyseWithEngine (file, 4096);
    probe.drop ({ file.getFullPathName() });
    EXPECT_EQ (probe.genre().getSelectedId(), 2);
    EXPECT_EQ (probe.key1().getText(), "1. " + expected.electronic1);
}

// Presses the analysis window's "Cancel" as soon as the window is up.
void cancelTheAnalysisWindow (bool& sawWindow)
{
    // callAsync only queues the lambda, which runs once the message loop is pumped inside the
    // drop's modal analysis window, so that window is the top modal. sawWindow is captured by
    // reference and must still exist when it runs.
    juce::MessageManager::callAsync ([&sawWindow]
    {
        auto* window = apptest::topModal();
        // With no modal up, nothing is pressed and sawWindow stays false, which fails the caller's
        // check.
        if (window == nullptr)
            return;
        sawWindow = window->getName() == "Analyse"
                 && apptest::findChild<juce::ProgressBar> (window) != nullptr;
        if (auto* cancel = apptest::findButton (window, "Cancel"))
            cancel->triggerClick();
    });
}

TEST_F (MainComponentTest, CancelledAnalysisShowsEmptyRanks)
{
    const auto file = folder.file ("long.wav");
    // The last argument, 8000LL * 3600 * 24 = 691200000, is a day's worth at 8000 per second, far
    // longer than the time before the cancel arrives.
    ASSERT_TRUE (apptest::writeLongSilentWav (file, 8000, 1, 8000LL * 3600 * 24));

    bool sawWindow = false;
    // Queued before the drop, so the drop's own modal loop runs the cancel.
    cancelTheAnalysisWindow (sawWindow);
    probe.drop ({ file.getFullPathName() });

    EXPECT_TRUE (sawWindow);
    // A cancelled analysis still fills the labels, with empty ranks and 0.0 Hz, and leaves the
    // file loaded.
    EXPECT_EQ (probe.key1().getText(), "1. ");
    EXPECT_EQ (probe.key2().getText(), "2.   ");
    EXPECT_EQ (probe.key3().getText(), "3.   ");
    EXPECT_EQ (probe.tuning().getText(), "A4 @ 0.0 Hz");
    EXPECT_TRUE (probe.play().isEnabled());

    // Still loaded for playback.
    probe.clickPlay();
    EXPECT_EQ (probe.play().getButtonText(), "Stop");
    probe.clickPlay();
    EXPECT_EQ (probe.play().getButtonText(), "Play");
}

TEST_F (MainComponentTest, UnreadableFileShowsUnsupportedFormat)
{
    // A first analysis, so that stale keys would show.
    const auto good = makeChordWav ("chord.wav", { 220.0, 261.63, 329.63 }, 1.0);
    probe.drop ({ good.getFullPathName() });
    dispatchPending();

    for (const char* name : { "broken.wav", "broken.mp3", "broken.wma" })
    {
        const auto broken = folder.file (name);
        // Plain text under audio extensions must fail when read. The failure must also clear what
        // the earlier good analysis showed, engine results included.
        ASSERT_TRUE (broken.replaceWithText ("this is not audio"));
        probe.drop ({ broken.getFullPathName() });

        EXPECT_EQ (probe.key1().getText(), "Unsupported file format!") << name;
        EXPECT_FALSE (probe.key2().isVisible());
        EXPECT_FALSE (probe.key3().isVisible());
        EXPECT_EQ (probe.tuning().getText(), "");
        EXPECT_EQ (probe.engine().getResults().tuningFrequency, 0.0f);
        EXPECT_TRUE (probe.engine().getResults().general1.isEmpty());

        // Nothing to play.
        probe.clickPlay();
        EXPECT_EQ (probe.play().getButtonText(), "Play");
        EXPECT_FALSE (probe.engine().isPlaying());
    }
}

TEST_F (MainComponentTest, SecondDropDuringAnAnalysisIsIgnored)
{
    const auto first = makeChordWav ("first.wav", { 220.0, 261.63, 329.63 });
    const auto second = makeChordWav ("second.wav", { 277.18, 349.23, 415.30, 493.88 });
    const auto expectedFirst = apptest::analyseWithEngine (first, 4096);
    const auto expectedSecond = apptest::analyseWithEngine (second, 4096);
    ASSERT_FALSE (expectedFirst.general1 == expectedSecond.general1 && expectedFirst.tuningFrequency == expectedSecond.tuningFrequency);

    int windowsDuringNestedDrop = -1;
    // This runs inside the first drop's modal analysis loop. The nested drop must return without
    // opening a second window, so the modal count it reads is 1.
    juce::MessageManager::callAsync ([&]
    {
        probe.drop ({ second.getFullPathName() });
        windowsDuringNestedDrop = juce::ModalComponentManager::getInstance()->getNumModalComponents();
    });
    probe.drop ({ first.getFullPathName() });

    EXPECT_EQ (windowsDuringNestedDrop, 1);
    // The first file's results show; the ASSERT above made sure they differ from the second's.
    EXPECT_EQ (probe.key1().getText(), "1. " + expectedFirst.general1);
    EXPECT_EQ (probe.tuning().getText(), tuningText (expectedFirst.tuningFrequency));
}

TEST_F (MainComponentTest, PlayBeforeAnyLoadStaysStopped)
{
    // Enabled by hand with nothing loaded, to check that play still refuses to start.
    probe.play().setEnabled (true);
    probe.clickPlay();
    EXPECT_FALSE (probe.engine().isPlaying());
    EXPECT_EQ (probe.play().getButtonText(), "Play");
}

TEST_F (MainComponentTest, LoadDialogCancelledEnablesPlay)
{
    juce::String title;
    juce::File root;
    // Runs inside the dialog's modal loop opened by clickLoad. exitModalState (0) closes it as a
    // cancel.
    juce::MessageManager::callAsync ([&]
    {
        auto* dialog = apptest::topModal();
        if (dialog == nullptr)
            return;
        title = dialog->getName();
        if (auto* browser = apptest::findChild<juce::FileBrowserComponent> (dialog))
            root = browser->getRoot();
        dialog->exitModalState (0);
    });
    probe.clickLoad();

    EXPECT_EQ (title, "Please select an audio file...");
    EXPECT_EQ (root, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    // Even a cancelled dialog enables play, yet with nothing loaded the press below leaves the
    // button at Play.
    EXPECT_TRUE (probe.play().isEnabled());
    EXPECT_FALSE (probe.hasResults());
    EXPECT_EQ (probe.key1().getText(), "Drop an audio file to start analysis!");

    probe.clickPlay();
    EXPECT_EQ (probe.play().getButtonText(), "Play");
}

TEST_F (MainComponentTest, LoadDialogTakesAnyExtension)
{
    // FLAC is not among the accepted extensions, but a picked file is loaded.
    const auto audio = apptest::makeChord (1, 44100 * 2, 44100, { 220.0, 261.63, 329.63 });
    const auto flac = folder.file ("chord.flac");
    {
        // Scoped so the writer is destroyed, finishing the file, before the analysis below reads
        // it.
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (flac.createOutputStream().release(), 44100, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }
    const auto expected = apptest::analyseWithEngine (flac, 4096);

    juce::MessageManager::callAsync ([&]
    {
        auto* dialog = apptest::topModal();
        if (auto* browser = apptest::findChild<juce::FileBrowserComponent> (dialog))
        {
            // Points the browser at the temporary folder and types the file name. exitModalState
            // (1) then confirms that choice.
            browser->setRoot (folder.file ("chord.flac").getParentDirectory());
            browser->setFileName (flac.getFileName());
        }
        if (dialog != nullptr)
            dialog->exitModalState (1);
    });
    probe.clickLoad();

    EXPECT_TRUE (probe.hasResults());
    EXPECT_EQ (probe.key1().getText(), "1. " + expected.general1);
    EXPECT_EQ (probe.tuning().getText(), tuningText (expected.tuningFrequency));
    EXPECT_TRUE (probe.play().isEnabled());
}

TEST_F (MainComponentTest, PlayTurnsIntoStopAndBackAtTheEnd)
{
    // Long enough that a loaded machine cannot play it out between the click
    // and the checks that follow it.
    const auto file = makeChordWav ("short.wav", { 220.0, 261.63, 329.63 }, 2.0);
    probe.drop ({ file.getFullPathName() });
    // Dispatches the messages left by the drop before playback starts.
    dispatchPending();

    probe.clickPlay();
    EXPECT_EQ (probe.play().getButtonText(), "Stop");
    EXPECT_TRUE (probe.engine().isPlaying());

    // The null device plays the file to its end; the transport's change
    // message turns the button back.
    EXPECT_TRUE (dispatchUntil ([this] { return probe.play().getButtonText() == "Play"; }));
    EXPECT_FALSE (probe.engine().isPlaying());

    // Played to its end, it starts again from the beginning.
    probe.clickPlay();
    EXPECT_EQ (probe.play().getButtonText(), "Stop");
    probe.clickPlay();
    EXPECT_EQ (probe.play().getButtonText(), "Play");
}

TEST_F (MainComponentTest, LoadStopsPlaybackFirst)
{
    // Five seconds, so playback is still running when the second drop begins.
    const auto file = makeChordWav ("long.wav", { 220.0, 261.63, 329.63 }, 5.0);
    probe.drop ({ file.getFullPathName() });
    probe.clickPlay();
    ASSERT_TRUE (probe.engine().isPlaying());

    bool playingWhileAnalysing = true;
    // Queued before the second drop, so it samples the engine inside the analysis window's modal
    // loop. false there means playback stopped before analysis began.
    juce::MessageManager::callAsync ([&] { playingWhileAnalysing = probe.engine().isPlaying(); });
    probe.drop ({ file.getFullPathName() });

    EXPECT_FALSE (playingWhileAnalysing);
    EXPECT_FALSE (probe.engine().isPlaying());
    // The button turns back to Play only after the transport's change message is dispatched.
    dispatchPending();
    EXPECT_EQ (probe.play().getButtonText(), "Play");
}

} // namespace
