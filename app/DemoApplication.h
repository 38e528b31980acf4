/*
 * Declares the application object that the framework starts; it owns the one main window, which
 * initialise creates only when a primary display exists, and which lives until this object is
 * destroyed.
 */
#pragma once

#include "app/MainAppWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class vELORnDemoApplication : public juce::JUCEApplication
{
public:
    vELORnDemoApplication() = default;
    ~vELORnDemoApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<MainAppWindow> mainWindow;
};
