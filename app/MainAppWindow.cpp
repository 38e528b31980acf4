/*
 * Builds the single main window, sized within the primary display's user area and titled with the
 * version text, around a MainComponent it owns; pressing close asks the application to quit.
 */
#include "app/MainAppWindow.h"

#include "app/VersionText.h"

MainAppWindow::MainAppWindow()
    : juce::DocumentWindow (juce::JUCEApplication::getInstance()->getApplicationName(),
                            juce::Colour (0xffd3d3d3), juce::DocumentWindow::allButtons, true)
{
    centreWithSize (520, 200);
    setVisible (true);
    setResizable (false, false);
    setUsingNativeTitleBar (true);

    juce::Rectangle<int> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    // Applied to the current bounds at once: the window grows to 530 by 220.
    setResizeLimits (530, 220, userArea.getWidth(), userArea.getHeight());

    mainComponent = std::make_unique<MainComponent>();
    setName (getVersionText());
    // Not owned by the window, as mainComponent already owns it; false keeps the content's size
    // changes from resizing the window.
    setContentNonOwned (mainComponent.get(), false);
}

MainAppWindow::~MainAppWindow() = default;

void MainAppWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
