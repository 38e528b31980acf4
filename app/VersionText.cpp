/*
 * Builds the window title from the engine's version, cut at its first '+': "2.1+abc" gives "VELORN
 * 2.1".
 */
#include "app/VersionText.h"

#include "engine/vELORnIf.h"

juce::String makeVersionText (const juce::String& engineVersion)
{
    return "VELORN " + engineVersion.upToFirstOccurrenceOf ("+", false, false);
}

juce::String getVersionText()
{
    return makeVersionText (varnel::vELORnIf::getVersion());
}
