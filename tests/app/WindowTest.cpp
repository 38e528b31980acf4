// The application object and its window.
#include <gtest/gtest.h>

#include "app/DemoApplication.h"
#include "app/VersionText.h"
#include "engine/vELORnIf.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestAudio.h"

#include <cstdlib>

namespace {

// makeVersionText puts "VELORN " before the version up to its first '+', so an empty version or
// one starting with '+' leaves only the prefix.
TEST (VersionText, CutBeforeTheFirstPlus)
{
    struct Case { const char* version; const char* text; };
    const Case cases[] = {
        { "3.1.6+9b9803a", "VELORN 3.1.6" },
        { "3.1.6", "VELORN 3.1.6" },
        { "+9b9803a", "VELORN " },
        { "1+2+3", "VELORN 1" },
        { "", "VELORN " },
    };
    for (const auto& c : cases)
        EXPECT_EQ (makeVersionText (c.version), c.text) << c.version;

    // The shown text follows the engine's version through makeVersionText.
    EXPECT_EQ (getVersionText(), makeVersionText (varnel::vELORnIf::getVersion()));
    EXPECT_EQ (getVersionText(), "VELORN 3.1.6");
}

TEST (Application, NamesAndInstances)
{
    vELORnDemoApplication app;
    EXPECT_EQ (app.getApplicationName(), "vELORn Demo");
    EXPECT_EQ (app.getApplicationVersion(), "0.1.0");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
}

// The first top-level window that is a MainAppWindow, or nullptr; the tests use it to see whether
// the application has a window open.
MainAppWindow* findMainWindow()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<MainAppWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            return w;
    return nullptr;
}

TEST (Application, InitialiseOpensTheWindow)
{
    vELORnDemoApplication app;
    // Constructing the application opens no window; initialise does.
    EXPECT_EQ (findMainWindow(), nullptr);
    app.initialise ({});

    auto* window = findMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "VELORN 3.1.6");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getWidth(), 530);
    EXPECT_EQ (window->getHeight(), 220);
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xffd3d3d3));
    const int buttons = juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton
                      | juce::ComponentPeer::windowHasCloseButton;
    // Masks the three buttons, so other style flags may be set as well.
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & buttons, buttons);

    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 530);
    EXPECT_EQ (limits->getMinimumHeight(), 220);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    // The largest size is the primary display's user area.
    EXPECT_EQ (limits->getMaximumWidth(), display->userArea.getWidth());
    EXPECT_EQ (limits->getMaximumHeight(), display->userArea.getHeight());

    // The content fills the window, not its own construction size.
    auto* content = dynamic_cast<MainComponent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 530);
    EXPECT_EQ (content->getHeight(), 220);
    EXPECT_TRUE (content->isVisible());

    // A second initialise replaces the window.
    app.initialise ({});
    auto* second = findMainWindow();
    EXPECT_NE (second, nullptr);
    // Still one top-level window, so the first window is closed, not kept beside the new one.
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 1);
}

// The picture of the README: the window after an analysis of a generated
// file, written beside the test binary (docs/screenshot.png is a copy).
TEST (Application, PictureOfTheWindowAfterAnAnalysis)
{
    vELORnDemoApplication app;
    app.initialise ({});
    auto* window = findMainWindow();
    ASSERT_NE (window, nullptr);
    auto* content = dynamic_cast<MainComponent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);

    // A minor, i-iv-V-i, two seconds a chord.
    testaudio::TempFolder folder;
    const auto file = folder.file ("a-minor.wav");
    // Triads in Hz for i, iv, V and i.
    const double chords[4][3] = { { 220.0, 261.63, 329.63 }, { 293.66, 349.23, 440.0 },
                                  { 329.63, 415.30, 493.88 }, { 220.0, 261.63, 329.63 } };
    // Four chords of 88200 frames, two seconds each at 44100 Hz, in two channels.
    juce::AudioBuffer<float> audio (2, 4 * 88200);
    for (int c = 0; c < 4; ++c)
    {
        const auto chord = apptest::makeChord (2, 88200, 44100, { chords[c][0], chords[c][1], chords[c][2] });
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, c * 88200, chord, ch, 0, 88200);
    }
    ASSERT_TRUE (testaudio::writeWav (file, audio, 44100));
    // The engine's own analysis of the file is the reference the labels are compared with.
    const auto expected = apptest::analyseWithEngine (file, 4096);
    // The picture is only worth taking when the engine finds the key the chords were built in.
    ASSERT_EQ (expected.general1, "A:min");

    // Delivered straight to the component at (10, 10), not through the window's peer.
    content->filesDropped ({ file.getFullPathName() }, 10, 10);
    apptest::dispatchPending();
    const auto shows = [content] (const juce::String& text) { return apptest::showsLabel (content, text); };
    EXPECT_TRUE (shows ("1. " + expected.general1));
    EXPECT_TRUE (shows ("3.   " + expected.general3));
    EXPECT_TRUE (shows (apptest::tuningText (expected.tuningFrequency)));

    // At scale 1 the image has the component's size in pixels: 530 × 220.
    const auto picture = content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (picture.getWidth(), 530);
    EXPECT_EQ (picture.getHeight(), 220);

    const juce::File out (VELORN_PICTURE_PATH);
    out.deleteFile();
    {
        juce::FileOutputStream stream (out);
        ASSERT_TRUE (stream.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (picture, stream));
    }
    // More than 1000 bytes shows a real image was written.
    EXPECT_GT (out.getSize(), 1000);
}

// The application's window, opened as initialise opens it.
class WindowDrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.initialise ({});
        window = findMainWindow();
        ASSERT_NE (window, nullptr);
        content = dynamic_cast<MainComponent*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        // Both drop helpers work through the native peer.
        ASSERT_NE (window->getPeer(), nullptr);
    }

    // Messages still queued run while the window and application exist, before the members are
    // destroyed.
    void TearDown() override { apptest::dispatchPending(); }

    bool shows (const juce::String& text) const { return apptest::showsLabel (content, text); }

    // A chord file with what the engine makes of it.
    juce::File makeChordWav (const juce::String& name, double seconds, AnalysisResults& expected)
    {
        const auto file = folder.file (name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and
        // need one returning void.
        EXPECT_TRUE (testaudio::writeWav (file, apptest::makeChord (2, (int) (44100 * seconds), 44100, { 220.0, 261.63, 329.63 }), 44100));
        expected = apptest::analyseWithEngine (file, 4096);
        EXPECT_TRUE (expected.general1.isNotEmpty());
        return file;
    }

    // Declared before app, so the application and its window are destroyed before the folder and
    // its files.
    testaudio::TempFolder folder;
    vELORnDemoApplication app;
    MainAppWindow* window = nullptr;
    MainComponent* content = nullptr;
};

// The drop as the system hands it to the framework's peer: the peer looks
// for a target under the window's centre and delivers the drop through the
// message queue.
::testing::AssertionResult dropThroughThePeer (MainAppWindow& window, const juce::File& file)
{
    juce::ComponentPeer::DragInfo info;
    info.files.add (file.getFullPathName());
    // The centre in window coordinates, which the peer shares, since the window is the peer's
    // component.
    info.position = window.getLocalBounds().getCentre();
    // handleDragDrop tells whether any component under the point took the files.
    if (window.getPeer()->handleDragDrop (info))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no component took the drop of " << file.getFileName();
}

// The drop as a file manager makes it, through the X drag-and-drop
// protocol; messages are dispatched while the drag source runs.
::testing::AssertionResult dropThroughTheXProtocol (MainAppWindow& window, const juce::File& file)
{
    // The native handle, passed to the drop tool as a hexadecimal window id.
    const auto id = (juce::pointer_sized_int) window.getPeer()->getNativeHandle();
    juce::ChildProcess source;
    if (! source.start (juce::StringArray { VELORN_XDND_DROP_TOOL, "0x" + juce::String::toHexString (id), file.getFullPathName() }))
        return ::testing::AssertionFailure() << "the drag source did not start";
    apptest::dispatchUntil ([&source] { return ! source.isRunning(); });
    // A tool still running after the wait counts as a failure, as does a non-zero exit.
    if (! source.isRunning() && source.getExitCode() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the drag source said:\n" << source.readAllProcessOutput();
}

// A name, used as the test's suffix, and the function that performs the drop.
struct DropWay
{
    const char* name;
    ::testing::AssertionResult (*drop) (MainAppWindow&, const juce::File&);
};

// The window fixture, taking a DropWay as its parameter.
class RefusedDrop : public WindowDrop, public ::testing::WithParamInterface<DropWay> {};

TEST_P (RefusedDrop, DoesNotBlockTheNextDrop)
{
    const auto notes = folder.file ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not audio"));
    AnalysisResults expected;
    const auto good = makeChordWav ("chord.wav", 1.0, expected);

    // The drop itself must be taken; the refusal shows only later, in a label.
    ASSERT_TRUE (GetParam().drop (*window, notes));
    EXPECT_TRUE (apptest::dispatchUntil ([this] { return shows ("Unsupported file format!"); }, 10000));
    // Not analysed: no genre is selected yet.
    EXPECT_EQ (apptest::findChild<juce::ComboBox> (content)->getSelectedId(), 0);

    // The next drop lands on the same component at the same point.
    ASSERT_TRUE (GetParam().drop (*window, good));
    EXPECT_TRUE (apptest::dispatchUntil ([this, &expected] { return shows ("1. " + expected.general1); }));
    EXPECT_TRUE (shows ("3.   " + expected.general3));
    EXPECT_TRUE (shows (apptest::tuningText (expected.tuningFrequency)));
}

INSTANTIATE_TEST_SUITE_P (Ways, RefusedDrop,
                          ::testing::Values (DropWay { "Peer", dropThroughThePeer },
                                             DropWay { "XProtocol", dropThroughTheXProtocol }),
                          [] (const auto& info) { return std::string (info.param.name); });

// After a quick analysis of a dropped file the screen shows the window's
// own picture, not the closed "Analyse" window's.
TEST_F (WindowDrop, ClosedAnalysisWindowLeavesNoImage)
{
    AnalysisResults expected;
    const auto file = makeChordWav ("quick.wav", 2.0, expected);
    ASSERT_TRUE (dropThroughThePeer (*window, file));
    ASSERT_TRUE (apptest::dispatchUntil ([this, &expected] { return shows ("1. " + expected.general1); }));

    // The same file again: its results change no label, so nothing but the
    // analysis window's going asks for the window to be painted.
    ASSERT_TRUE (dropThroughThePeer (*window, file));
    bool analysed = false; // runs inside the analysis window's modal loop
    // Posted now, it runs in whichever loop dispatches next; when that is the analysis window's
    // modal loop, a modal component is on top and analysed becomes true.
    juce::MessageManager::callAsync ([&analysed] { analysed = apptest::topModal() != nullptr; });
    // Waits until the callback ran under a modal window and that window has closed.
    ASSERT_TRUE (apptest::dispatchUntil ([&analysed] { return analysed && apptest::topModal() == nullptr; }));

    // Time for the window to repaint, with no input arriving.
    apptest::dispatchUntil ([] { return false; }, 500);

    const auto screenshot = folder.file ("screen.png");
    // ImageMagick's import grabs the root window, the whole screen as the X server shows it.
    ASSERT_TRUE (testaudio::runCommand ("import -silent -window root '" + screenshot.getFullPathName() + "'"));
    const auto screen = juce::ImageFileFormat::loadFrom (screenshot);
    ASSERT_TRUE (screen.isValid());

    const auto area = content->getScreenBounds();
    // The content must lie fully on screen for the pixel comparison.
    ASSERT_TRUE (screen.getBounds().contains (area));
    const auto own = content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);
    // The snapshot must have the same size as the on-screen area.
    ASSERT_EQ (own.getBounds(), area.withZeroOrigin());

    int differing = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto a = screen.getPixelAt (area.getX() + x, area.getY() + y);
            const auto b = own.getPixelAt (x, y);
            // The largest difference of the three colour components.
            const int d = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                      std::abs (a.getBlue() - b.getBlue()));
            differing += d > 8 ? 1 : 0;
        }
    // Fewer than 1% of the pixels may differ by more than 8: for 530 × 220 = 116600 pixels, at
    // most 1165.
    const bool clean = differing < area.getWidth() * area.getHeight() / 100;
    const auto kept = juce::File (VELORN_PICTURE_PATH).getSiblingFile ("screen-after-drop.png");
    // The screenshot is kept beside the picture only on failure, because the folder is removed
    // with the fixture.
    if (! clean)
        screenshot.copyFileTo (kept);
    EXPECT_TRUE (clean) << differing << " pixels differ; the screen: " << kept.getFullPathName();
}

TEST (Application, WindowGoesWithTheApplication)
{
    {
        vELORnDemoApplication app;
        app.initialise ({});
        // shutdown alone leaves the window open.
        app.shutdown();
        EXPECT_NE (findMainWindow(), nullptr);
    }
    // Destroying the application closes its window.
    EXPECT_EQ (findMainWindow(), nullptr);
    // Runs what the closing left queued, so it does not carry into the next test.
    apptest::dispatchPending();
}

} // namespace
