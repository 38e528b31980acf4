#include "app/DemoApplication.h"

#include <cstdio>

// The window goes with the application object, not at shutdown.
vELORnDemoApplication::~vELORnDemoApplication() = default;

const juce::String vELORnDemoApplication::getApplicationName() { return "vELORn Demo"; }
const juce::String vELORnDemoApplication::getApplicationVersion() { return "0.1.0"; }
bool vELORnDemoApplication::moreThanOneInstanceAllowed() { return true; }

void vELORnDemoApplication::initialise (const juce::String&)
{
    // Without a display the framework has nowhere to put the window and
    // would crash building it.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::fputs ("velorn-demo: no display to show the window on; start it on a graphical desktop.\n", stderr);
        setApplicationReturnValue (1);
        quit();
        return;
    }

    mainWindow = std::make_unique<MainAppWindow>();
}

void vELORnDemoApplication::shutdown() {}

void vELORnDemoApplication::anotherInstanceStarted (const juce::String&) {}

void vELORnDemoApplication::systemRequestedQuit()
{
    quit();
}
