// The application object and its window.
#include <gtest/gtest.h>

#include "app/DemoApplication.h"
#include "app/VersionText.h"
#include "engine/vELORnIf.h"
#include "tests/app/AppTestSupport.h"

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
