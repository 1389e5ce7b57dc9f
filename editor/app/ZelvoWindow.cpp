#include "ZelvoWindow.h"
#include "MainComponent.h"
#include "../map/CommandIDs.h"

namespace
{
    juce::ApplicationCommandManager* commandManager = nullptr;
}

juce::ApplicationCommandManager* ZelvoWindow::getCommandManager() noexcept
{
    return commandManager;
}

ZelvoWindow::ZelvoWindow (juce::AudioDeviceManager& deviceManager)
    : DocumentWindow ({}, juce::Colour (0xffd3d3d3),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (false);
    // Before the content is set, so that the content keeps its 1152 x 768.
    setTitleBarHeight (18);
    commandManager = new juce::ApplicationCommandManager();

    auto* content = new MainComponent (deviceManager);
    commandManager->registerAllCommandsForTarget (content);
    content->getMapPanel().registerCommands (*commandManager);
    // The map panel heads the command chain (its next target is the main
    // component), so the Edit commands work wherever the keyboard focus is.
    commandManager->setFirstCommandTarget (&content->getMapPanel());
    addKeyListener (commandManager->getKeyMappings());

    setMenuBar (content);
    content->setApplicationCommandManagerToWatch (commandManager);

    content->setSize (1152, 768);
    setContentOwned (content, true);
    setResizable (true, false);
    setResizeLimits (800, 560, 16384, 16384);

    // A display smaller than the first size gets a window that fits it.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setSize (juce::jlimit (800, juce::jmax (800, display->userArea.getWidth()), getWidth()),
                 juce::jlimit (560, juce::jmax (560, display->userArea.getHeight()), getHeight()));

    setName (content->getWindowTitle());
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

ZelvoWindow::~ZelvoWindow()
{
    commandManager->setFirstCommandTarget (nullptr);
    setMenuBar (nullptr);
    clearContentComponent();
    delete commandManager;
    commandManager = nullptr;
}

void ZelvoWindow::closeButtonPressed()
{
    // The close box is Exit: unsaved changes are asked about first.
    if (commandManager != nullptr)
        commandManager->invokeDirectly (CommandIDs::fileExit, false);
}

MainComponent* ZelvoWindow::getMainComponent() const
{
    return dynamic_cast<MainComponent*> (getContentComponent());
}
