#pragma once

#include <juce_core/juce_core.h>

// "VELORN " and the engine's version up to its first '+'.
juce::String getVersionText();

// The same for a given engine version text.
juce::String makeVersionText (const juce::String& engineVersion);
