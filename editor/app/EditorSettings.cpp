/*
 * Opens the user's settings as a juce::PropertiesFile and, when the machine-wide file exists,
 * attaches it as the read-only fallback for lookups. The constructor first makes sure the user
 * file's folder exists, then moves aside a non-empty user file that does not parse and opens a
 * fresh one in its place. Pending changes are saved after the delay in the options, on flush(),
 * and on destruction before the files are released.
 */
#include "EditorSettings.h"

juce::PropertiesFile::Options EditorSettings::getOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "ZelvoMap";
    o.filenameSuffix = ".zvms";
    // Both files are opened by full path, so no folder name is used.
    o.folderName = {};
    o.millisecondsBeforeSaving = 1000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

juce::File EditorSettings::getUserSettingsFile()
{
    // An empty or relative XDG_CONFIG_HOME falls back to ~/.config; with XDG_CONFIG_HOME=/cfg the
    // file is /cfg/ZelvoMap/ZelvoMap.zvms.
    auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    juce::File base = (configHome.isNotEmpty() && juce::File::isAbsolutePath (configHome))
        ? juce::File (configHome)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("ZelvoMap").getChildFile ("ZelvoMap.zvms");
}

juce::File EditorSettings::getCommonSettingsFile()
{
    return juce::File ("/etc/xdg/ZelvoMap/ZelvoMap.zvms");
}

EditorSettings::EditorSettings()
{
    const auto file = getUserSettingsFile();
    file.getParentDirectory().createDirectory();

    user = std::make_unique<juce::PropertiesFile> (file, getOptions());
    // An empty file is left alone; only a non-empty file that fails to parse is moved, e.g.
    // ZelvoMap.zvms to ZelvoMap.zvms.unreadable.
    if (file.existsAsFile() && file.getSize() > 0 && ! user->isValidFile())
    {
        // Keep what we could not read; the next save writes a fresh file.
        user.reset();
        file.moveFileTo (file.withFileExtension (".zvms.unreadable"));
        user = std::make_unique<juce::PropertiesFile> (file, getOptions());
    }

    const auto commonFile = getCommonSettingsFile();
    if (commonFile.existsAsFile())
    {
        common = std::make_unique<juce::PropertiesFile> (commonFile, getOptions());
        // Lookups missing from the user file are then answered from the common file.
        user->setFallbackPropertySet (common.get());
    }
}

EditorSettings::~EditorSettings()
{
    // Saves pending changes before the user file is released.
    flush();
    user.reset();
    common.reset();
}

bool EditorSettings::flush()
{
    // With no user file there is nothing to save, which counts as success.
    return user == nullptr || user->saveIfNeeded();
}
