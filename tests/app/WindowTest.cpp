// The application object and its window.
#include <gtest/gtest.h>

#include "app/DemoApplication.h"
#include "app/VersionText.h"
#include "engine/vELORnIf.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestAudio.h"

namespace {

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
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & buttons, buttons);

    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 530);
    EXPECT_EQ (limits->getMinimumHeight(), 220);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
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
    const double chords[4][3] = { { 220.0, 261.63, 329.63 }, { 293.66, 349.23, 440.0 },
                                  { 329.63, 415.30, 493.88 }, { 220.0, 261.63, 329.63 } };
    juce::AudioBuffer<float> audio (2, 4 * 88200);
    for (int c = 0; c < 4; ++c)
    {
        const auto chord = apptest::makeChord (2, 88200, 44100, { chords[c][0], chords[c][1], chords[c][2] });
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, c * 88200, chord, ch, 0, 88200);
    }
    ASSERT_TRUE (testaudio::writeWav (file, audio, 44100));
    const auto expected = apptest::analyseWithEngine (file, 4096);
    ASSERT_EQ (expected.general1, "A:min");

    content->filesDropped ({ file.getFullPathName() }, 10, 10);
    apptest::dispatchPending();
    const auto shows = [content] (const juce::String& text)
    {
        return apptest::findChild<juce::Label> (content, [&text] (juce::Label& l) { return l.getText() == text; }) != nullptr;
    };
    EXPECT_TRUE (shows ("1. " + expected.general1));
    EXPECT_TRUE (shows ("3.   " + expected.general3));
    EXPECT_TRUE (shows ("A4 @ " + juce::String::formatted ("%.1f", (double) expected.tuningFrequency) + " Hz"));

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
    EXPECT_GT (out.getSize(), 1000);
}

TEST (Application, WindowGoesWithTheApplication)
{
    {
        vELORnDemoApplication app;
        app.initialise ({});
        app.shutdown();
        EXPECT_NE (findMainWindow(), nullptr);
    }
    EXPECT_EQ (findMainWindow(), nullptr);
    apptest::dispatchPending();
}

} // namespace
