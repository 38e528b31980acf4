// The framework library links, runs a message loop and shows a window.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

TEST (Platform, MessageThreadIsThisThread)
{
    // getInstanceWithoutCreating does not create the manager, so this shows one already existed
    // when the test began.
    ASSERT_NE (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
}

TEST (Platform, DisplayIsPresent)
{
    EXPECT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
}

TEST (Platform, WindowShowsOnTheDesktop)
{
    juce::Component window ("probe");
    window.setSize (64, 48);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_EQ (window.getWidth(), 64);
}

TEST (Platform, AsyncMessageIsDispatched)
{
    bool called = false;
    juce::MessageManager::callAsync ([&called] { called = true; });
    // Pumps the loop in steps of up to 10 ms, at most 100 of them, stopping as soon as the
    // callback has run.
    for (int i = 0; i < 100 && ! called; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (called);
}
