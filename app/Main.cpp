/*
 * Lets the framework create vELORnDemoApplication and run its message loop.
 */
#include "app/DemoApplication.h"

START_JUCE_APPLICATION (vELORnDemoApplication)
